/*
 * Keeps one page, which shows either the cells below its root layer or a picture, and takes it
 * through record, layout and display. A new picture waits as bytes until it is stored, while a
 * stored one is known by its id and read when needed. The decoded picture and the one scaled for
 * the screen are caches that can be dropped wherever the bytes can be had again, and PagePictures
 * is told when they are taken or dropped. Layout cuts the page into margins, title, footer and
 * content; searching and refreshing pass to the root layer.
 */
#include "forms/model/CObjPageItem.h"

#include "forms/io/FormArchive.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/RecordSizes.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/util/Numbers.h"
#include "platform/ui/core/MessageBox.h"

#include "common/image/ImageFileType.h"

#include <algorithm>

namespace forms {

namespace {

// The margins block every page record carries; it is read and ignored (the margins are the application's).
constexpr std::int32_t kStoredMargins[4] = {55, 30, 55, 30};
constexpr double kPageUnitsPerMillimetre = 0.001 * 3779.5275;

} // namespace

CObjPageItem::CObjPageItem() = default;

CObjPageItem::CObjPageItem(ForReading tag) : CObjBase(tag), m_rootLayer(tag, nullptr) {}

CObjPageItem::~CObjPageItem() {
    // PagePictures must not go on referring to a page that no longer exists.
    PagePictures::Forget(*this);
}

// --- record ---

void CObjPageItem::Serialize(FormArchive& ar) {
    // Reading below follows the same order as writing. The format has no field names, so a field
    // added on one side only would shift everything after it.
    SerializeBase(ar);
    if (ar.IsStoring()) {
        for (auto margin : kStoredMargins) {
            ar.WriteInt32(margin);
        }
        m_rootLayer.Serialize(ar);
        ar.WriteInt32(m_pageKind);
        // The id is given before it is written, so that the record and the picture file stored
        // with it carry the same one. PendingImage returns nothing until this has happened.
        if (m_pendingImage && m_imageId.empty()) {
            m_imageId = NewGuidString();
        }
        ar.WriteString(m_imageId);
        ar.WriteInt32(m_reserved);
        ar.WriteInt32(m_footerOn);
        ar.WriteString(m_footnote);
        ar.WriteInt32(m_tableNumber);
        ar.WriteInt32(static_cast<std::int32_t>(m_titles.size()));
        for (auto& title : m_titles) {
            title->Serialize(ar);
        }
        ar.WriteString(m_tableNumberText);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        ar.ReadInt32();
    }
    m_rootLayer.Serialize(ar);
    const std::int32_t stamp = ar.Stamp();
    // Older records end sooner. Each group of fields is read only when the stamp says it is there,
    // and otherwise the members keep their defaults.
    if (stamp > kStampPicture) {
        m_pageKind = ar.ReadInt32();
        // The picture itself is read when the page is first drawn, printed or exported.
        m_imageId = ar.ReadString();
    }
    if (stamp > kStampReserved) {
        m_reserved = ar.ReadInt32();
    }
    if (stamp > kStampFooter) {
        m_footerOn = ar.ReadInt32();
        m_footnote = ar.ReadString();
        m_tableNumber = ar.ReadInt32();
        std::int32_t count = ar.ReadInt32();
        // The count comes from the record, so it is checked before it drives the loop.
        if (!ar.CheckCount(count, kMinTitleRecord, "页标题")) {
            return;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            auto title = std::make_unique<CObjPageTitle>(ForReading(), this);
            title->Serialize(ar);
            // The title that failed is dropped with its pointer; those read before it stay. Titles
            // are appended, so reading expects a page without any.
            if (ar.Failed()) {
                return;
            }
            m_titles.push_back(std::move(title));
        }
    }
    if (stamp >= kStampTableNumberText) {
        m_tableNumberText = ar.ReadString();
    }
}

std::optional<AttachmentFile> CObjPageItem::PendingImage(const std::string& user) const {
    if (!m_pendingImage || m_imageId.empty()) {
        return std::nullopt;
    }
    AttachmentFile file{
        m_secondId, m_imageId,     m_pendingImageName, "", user, "", CFuncString::GetCurrentTimeString(false),
        "",         m_pendingImage};
    return file;
}

// --- picture pages ---

bool CObjPageItem::LoadBackgroundImage(const std::string& path, const JpegOptions& options) {
    m_pageKind = kPicturePage;
    m_strImageError.clear();
    PictureBytes picture = MakePagePicture(path, options, m_strImageError);
    if (!picture) {
        return false;
    }
    DropPicture();
    // DropPicture keeps a decoded picture that has neither bytes nor an id behind it. That one is
    // replaced here too and has to go.
    m_image.reset();
    m_pictureDamaged = false;
    m_pendingImage = std::move(picture);
    m_pendingImageName = NewGuidString() + ".jpg";
    return true;
}

// True when the bytes can be fetched again, from memory or by id. Every decision to throw away a
// decoded picture rests on this.
bool CObjPageItem::CanReadPictureAgain() const {
    return m_pageKind != kFormPage && (m_pendingImage || !m_imageId.empty());
}

std::size_t CObjPageItem::PictureBytesHeld() const {
    const std::size_t screen = static_cast<std::size_t>(m_screenPicture.Image().sizeInBytes());
    return screen + (m_image ? m_image->GetDib().Size() : 0);
}

void CObjPageItem::DropPicture() {
    PagePictures::Forget(*this);
    m_screenPicture = gdi::Bitmap();
    m_screenPictureQuick = false;
    // Without bytes or an id the decoded picture is the only copy, so it stays.
    if (CanReadPictureAgain()) {
        m_image.reset();
    }
}

PictureBytes CObjPageItem::ReadPictureBytes(ArchiveSession& session) {
    // Bytes that still wait to be stored come first, because the store does not have them yet.
    if (m_pendingImage) {
        return m_pendingImage;
    }
    m_strImageError.clear();
    std::optional<std::string> blob = m_imageId.empty() ? std::nullopt : session.ReadImageBlob(m_imageId);
    // An empty blob is treated like a missing one; null tells the caller that there is nothing to
    // decode.
    if (!blob || blob->empty()) {
        return nullptr;
    }
    return std::make_shared<const std::vector<std::uint8_t>>(blob->begin(), blob->end());
}

Rect CObjPageItem::PictureRect() const {
    return Rect(m_rect.left + 1, m_rect.top, m_rect.right - 1, m_rect.bottom - 2);
}

bool CObjPageItem::WantsScreenPicture(int width, int height) const {
    // A quick picture is replaced even when its size already fits. Otherwise a new one is wanted
    // only after the size has changed, for example by zooming.
    return m_pageKind != kFormPage && !m_pictureDamaged && CanReadPictureAgain() && width > 0 && height > 0 &&
           (m_screenPictureQuick || m_screenPicture.Width() != width || m_screenPicture.Height() != height);
}

void CObjPageItem::TakeScreenPicture(QImage picture) {
    m_screenPicture = gdi::Bitmap(std::move(picture));
    m_screenPictureQuick = false;
    PagePictures::Touch(*this);
}

void CObjPageItem::TakeQuickScreenPicture(QImage picture) {
    TakeScreenPicture(std::move(picture));
    // Set last, because TakeScreenPicture clears the flag.
    m_screenPictureQuick = true;
}

bool CObjPageItem::LoadPicture(ArchiveSession& session) {
    if (m_image) {
        return true;
    }
    // A picture that failed once is not tried again until LoadBackgroundImage brings a new one, so
    // a repaint does not repeat the message.
    if (m_pictureDamaged || !CanReadPictureAgain()) {
        return false;
    }
    const PictureBytes bytes = ReadPictureBytes(session);
    auto picture = std::make_unique<CHImg>();
    if (!bytes || !picture->LoadFromMemory(bytes->data(), bytes->size())) {
        PictureFailed(bytes ? picture->GetLastError() : m_strImageError);
        return false;
    }
    m_image = std::move(picture);
    PagePictures::Touch(*this);
    return true;
}

void CObjPageItem::PictureFailed(const std::string& reason) {
    if (m_pictureDamaged) {
        return;
    }
    // Set before the message box opens: the window may repaint behind it, and with the flag set
    // that repaint neither loads the picture nor reports it again.
    m_pictureDamaged = true;
    m_strImageError = reason;
    DropPicture();
    std::string text = "读取图象失败！";
    if (m_displayNumber > 0) {
        text += "（第 " + std::to_string(m_displayNumber) + " 页）";
    }
    if (!reason.empty()) {
        text += "\n" + reason;
    }
    ui::MessageBox(text, "提示", ui::MB_OK | ui::MB_ICONERROR);
}

// --- layout ---

std::int32_t CObjPageItem::FootnoteLines() const {
    // Counts line breaks plus one, so an empty footnote still counts as one line.
    return static_cast<std::int32_t>(std::count(m_footnote.begin(), m_footnote.end(), '\n')) + 1;
}

void CObjPageItem::Layout(const FormServices& services) {
    const double zoom = services.View().Zoom();
    const PageMargins margins = services.Session().Margins();
    auto units = [zoom](int millimetres) {
        // Rounded at zoom 1 first, then scaled and cut. 30 millimetres give 113.39, so 113, and at
        // zoom 1.5 169.5 becomes 169.
        return TruncToInt(RoundHalfUp(millimetres * kPageUnitsPerMillimetre) * zoom);
    };
    m_marginRect = Shrunk(m_rect, units(margins.left), units(margins.top), units(margins.right), units(margins.bottom));
    Rect content = m_marginRect;
    if (!m_text.empty() || m_tableNumber > 0) {
        int height = m_text.empty() ? 33 : (m_text.find('\n') == std::string::npos ? 66 : 99);
        m_titleRect = content;
        m_titleRect.bottom = content.top + TruncToInt(zoom * height);
        content.top = m_titleRect.bottom;
    } else {
        m_titleRect = {};
    }
    if (m_footerOn) {
        std::int32_t lines = FootnoteLines();
        m_footerRect = content;
        // Up to two lines share a fixed 50; from three on each line takes 25, so four lines take
        // 100.
        m_footerRect.top = lines > 2 ? content.bottom - 25 * lines : content.bottom - 50;
        content.bottom = m_footerRect.top;
    } else {
        m_footerRect = {};
    }
    m_contentRect = content;
    // The rect has to be set before the layer's Layout, which places its contents within it.
    m_rootLayer.m_rect = Shrunk(content, 1);
    m_rootLayer.Layout(services);
}

// --- the rest passes to the root layer ---

void CObjPageItem::Refresh(const FormServices& services) {
    m_rootLayer.Refresh(services);
}

CObjBase* CObjPageItem::FindById(std::string_view id) {
    return m_rootLayer.FindById(id);
}

CObjLayerCellItem* CObjPageItem::NextCellAfter(int request, CObjLayerCellItem* cell) {
    return m_rootLayer.NextCellAfter(request, cell);
}

bool CObjPageItem::ContainsCell(const CObjLayerCellItem* cell) const {
    return m_rootLayer.ContainsCell(cell);
}

CObjBase* CObjPageItem::HitTest(const FormServices& services, unsigned flags, int x, int y) {
    // The cells get the click first. The page answers for itself only in label mode, and only when
    // nothing on it was hit.
    if (auto* hit = m_rootLayer.HitTest(services, flags, x, y)) {
        return hit;
    }
    int mode = services.View().ClickMode();
    return mode == ItemView::kClickLabels && RectContains(m_rect, x, y) ? this : nullptr;
}

void CObjPageItem::ReleaseResources() {
    PagePictures::Forget(*this);
    m_screenPicture = gdi::Bitmap();
    m_screenPictureQuick = false;
    // Unlike DropPicture this lets go of the decoded picture in any case. Waiting bytes and the id
    // are kept, so such a picture can still be read again.
    m_image.reset();
    m_rootLayer.ReleaseResources();
    m_titles.clear();
}

} // namespace forms
