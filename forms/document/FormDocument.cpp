/*
 * Turns a page list into the bytes of a form document and back, in memory or through a file.
 * SaveToFile builds on Write and LoadFromFile on Read; both put the stamp before the page list and
 * give it to the session before the first page is serialised. Faults collect in the archive, so
 * the code asks Failed after reading and copies the archive's error text out.
 */
#include "forms/document/FormDocument.h"

#include "forms/document/DocumentTexts.h"
#include "forms/io/FormArchive.h"
#include "forms/model/ItemFactory.h"
#include "forms/model/RecordSizes.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/ui/core/WorkMonitor.h"

#include <limits>
#include <optional>

namespace forms {

// The count is the size of the list and each entry is dereferenced, so the list must hold no null
// pointer.
void FormDocument::WritePageList(FormArchive& ar, PageList& pages) {
    ar.WriteCount(static_cast<std::uint32_t>(pages.size()));
    for (auto& page : pages) {
        ar.WriteNewObjectTag(kPageClassName);
        page->Serialize(ar);
    }
}

bool FormDocument::ReadPageList(FormArchive& ar, PageList& pages, ui::WorkMonitor* monitor) {
    std::uint32_t count = ar.ReadCount();
    // Every entry takes at least its two-byte tag.
    if (!ar.CheckCount(count, 2, "页")) {
        return false;
    }
    // The count covers null entries too, so fewer pages than count may be added: a count of 3 with
    // one null tag gives two pages.
    for (std::uint32_t i = 0; i < count; ++i) {
        FormArchive::ObjectTag tag = ar.ReadObjectTag();
        // Checked before the tag is used: after a failed read its kind and class name mean
        // nothing.
        if (ar.Failed()) {
            return false;
        }
        if (tag.kind == FormArchive::TagKind::Null) {
            continue; // a null entry holds no page
        }
        // Each list entry owns its page alone through a unique_ptr, so a tag that points back to
        // an object already read has no place here.
        if (tag.kind == FormArchive::TagKind::Reference) {
            ar.Fail("页列表中出现了对已读对象的引用");
            return false;
        }
        if (tag.className != kPageClassName) {
            // The class is refused either way; the item made here only decides whether the message
            // calls it misplaced or unknown, and is dropped at once.
            ar.Fail(CreateItemByClassName(tag.className) ? "页列表中出现了类 " + tag.className
                                                         : "未知的类 " + tag.className);
            return false;
        }
        auto page = std::make_unique<CObjPageItem>(ForReading());
        page->Serialize(ar);
        // The page joins the list only after this check, so a half-read page is destroyed and
        // never reaches the caller.
        if (ar.Failed()) {
            return false;
        }
        pages.push_back(std::move(page));
        if (monitor != nullptr) {
            monitor->Tick();
        }
    }
    return true;
}

bool FormDocument::Write(const FormServices& services, PageList& pages, std::string& bytes, std::string& error) {
    // Storing has effects beyond the bytes (attachments stored, values written back): a document that
    // cannot be written must not have them.
    if (!CheckDocumentTexts(pages, error)) {
        return false;
    }
    FormArchive ar(services);
    services.Session().SetDocumentStamp(FormArchive::kCurrentStamp);
    ar.WriteUInt32(static_cast<std::uint32_t>(FormArchive::kCurrentStamp));
    WritePageList(ar, pages);
    // bytes is assigned only after this check, so a failed write leaves the caller's old content
    // alone.
    if (ar.Failed()) {
        error = ar.Error();
        return false;
    }
    bytes = ar.TakeData();
    return true;
}

bool FormDocument::Read(const FormServices& services, std::string_view bytes, PageList& pages, std::string& error,
                        std::int32_t* stamp, ui::WorkMonitor* monitor) {
    FormArchive ar(bytes, services);
    auto read = static_cast<std::int32_t>(ar.ReadUInt32());
    if (ar.Failed()) {
        error = ar.Error();
        return false;
    }
    // The archive needs the document's own stamp before the pages are read, as the layout depends
    // on it. The caller's stamp is set even when the page list then fails.
    ar.SetStamp(read);
    services.Session().SetDocumentStamp(read);
    if (stamp) {
        *stamp = read;
    }
    if (!ReadPageList(ar, pages, monitor)) {
        error = ar.Error();
        return false;
    }
    return true;
}

// The local view and session keep this read apart from the caller's. Damage, a foreign class and a
// form page all give the same empty result.
std::string FormDocument::FirstPictureId(std::string_view bytes) {
    ItemView view;
    ArchiveSession session;
    FormArchive ar(bytes, FormServices(&view, &session));
    ar.SetStamp(static_cast<std::int32_t>(ar.ReadUInt32()));
    const std::uint32_t count = ar.Failed() ? 0 : ar.ReadCount();
    // The loop relies on a fresh tag being of kind Null: it reads on while entries are null and
    // stops at the first real one. With a count of 0 the tag stays Null and the check below
    // returns empty.
    FormArchive::ObjectTag tag;
    // Null entries hold no page.
    for (std::uint32_t i = 0; i < count && !ar.Failed() && tag.kind == FormArchive::TagKind::Null; ++i) {
        tag = ar.ReadObjectTag();
    }
    if (ar.Failed() || tag.kind != FormArchive::TagKind::NewObject || tag.className != kPageClassName) {
        return {};
    }
    CObjPageItem page{ForReading()};
    page.Serialize(ar);
    if (ar.Failed() || page.m_pageKind == CObjPageItem::kFormPage) {
        return {};
    }
    return page.m_imageId;
}

bool FormDocument::SaveToFile(const FormServices& services, const std::string& path, PageList& pages,
                              std::string& error, sys::Durability durability) {
    std::string bytes;
    // The whole document is built in memory first, so a failure here never touches the file on
    // disk.
    if (!Write(services, pages, bytes, error)) {
        return false;
    }
    // The new file takes the old one's place whole, or the old one stays: never a half-written document.
    if (!sys::ReplaceFileBytes(path, bytes, durability)) {
        error = "无法写入文件 " + path;
        return false;
    }
    return true;
}

bool FormDocument::LoadFromFile(const FormServices& services, const std::string& path, PageList& pages,
                                std::string& error, std::int32_t* stamp) {
    // Read whole, whatever its size, as it was written.
    const std::optional<std::string> bytes = sys::ReadFileBytes(path, std::numeric_limits<std::size_t>::max());
    if (!bytes) {
        error = "无法打开文件 " + path;
        return false;
    }
    return Read(services, *bytes, pages, error, stamp);
}

} // namespace forms
