#pragma once

#include "forms/hooks/FormServices.h"
#include "forms/model/CObjPageItem.h"
#include "platform/sys/files/ReplacementFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class WorkMonitor;
}

namespace forms {

class FormArchive;

// The form document: the stamp, then the page list with an object tag before every page. Writing always
// gives the current layout; reading accepts every tag form of the archive format and older stamps, and
// refuses a damaged document with an error text, keeping the pages read completely before the fault.
class FormDocument {
public:
    using PageList = std::vector<std::unique_ptr<CObjPageItem>>;
    static constexpr std::string_view kPageClassName = "CObjPageItem";

    // The page list alone (count, then tag and record of each page); the items take the program's services
    // from the archive.
    static void WritePageList(FormArchive& ar, PageList& pages);
    // Appends the pages read to the list; false when the archive failed. A page may read its pictures and
    // attachments from the database: the monitor's Tick runs after each page.
    static bool ReadPageList(FormArchive& ar, PageList& pages, ui::WorkMonitor* monitor = nullptr);

    // Stamp and page list. Storing runs the items' store steps (attachments, full text, write-back) with the
    // services, but only once every text of the pages is known to fit the stream (CheckDocumentTexts).
    static bool Write(const FormServices& services, PageList& pages, std::string& bytes, std::string& error);
    // Appends the pages to the list, read with the services; the stamp read is given back and handed to the
    // session.
    static bool Read(const FormServices& services, std::string_view bytes, PageList& pages, std::string& error,
                     std::int32_t* stamp = nullptr, ui::WorkMonitor* monitor = nullptr);
    // The file id of the picture of the document's first page when that page is a picture page; empty when it is
    // none or the bytes hold no such page. Only the first page is read, with services of its own: from any thread.
    static std::string FirstPictureId(std::string_view bytes);

    // Writes the file anew (a new file that replaces the old one whole); nothing is written when the
    // document cannot be made, and a failure leaves an old file as it was. A working copy that the record
    // store reads into the database does not wait for the disk (NoWait).
    static bool SaveToFile(const FormServices& services, const std::string& path, PageList& pages, std::string& error,
                           sys::Durability durability = sys::Durability::WaitForDisk);
    static bool LoadFromFile(const FormServices& services, const std::string& path, PageList& pages, std::string& error,
                             std::int32_t* stamp = nullptr);
};

} // namespace forms
