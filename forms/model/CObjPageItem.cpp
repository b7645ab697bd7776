#include "forms/model/CObjPageItem.h"

#include "forms/io/FormArchive.h"
#include "forms/io/WorkingFolder.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/RecordSizes.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/util/Numbers.h"
#include "platform/ui/core/MessageBox.h"

#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"

#include <algorithm>

namespace forms {

namespace {

// The margins block every page record carries; it is read and ignored (the margins are the application's).
constexpr std::int32_t kStoredMargins[4] = {55, 30, 55, 30};
constexpr double kPageUnitsPerMillimetre = 0.001 * 3779.5275;

} // namespace

CObjPageItem::CObjPageItem() = default;

CObjPageItem::CObjPageItem(ForReading tag) : CObjBase(tag), m_rootLayer(tag, nullptr) {}

CObjPageItem::~CObjPageItem() = default;

// --- record ---

void CObjPageItem::Serialize(FormArchive& ar) {
    SerializeBase(ar);
    if (ar.IsStoring()) {
        for (auto margin : kStoredMargins) {
            ar.WriteInt32(margin);
        }
        m_rootLayer.Serialize(ar);
        ar.WriteInt32(m_pageKind);
        if (!m_pendingImageFile.empty() && m_imageId.empty()) {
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
    if (stamp > kStampPicture) {
        m_pageKind = ar.ReadInt32();
        m_imageId = ar.ReadString();
        if (!ar.Failed()) {
            ReadImage();
        }
    }
    if (stamp > kStampReserved) {
        m_reserved = ar.ReadInt32();
    }
    if (stamp > kStampFooter) {
        m_footerOn = ar.ReadInt32();
        m_footnote = ar.ReadString();
        m_tableNumber = ar.ReadInt32();
        std::int32_t count = ar.ReadInt32();
        if (!ar.CheckCount(count, kMinTitleRecord, "页标题")) {
            return;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            auto title = std::make_unique<CObjPageTitle>(ForReading(), this);
            title->Serialize(ar);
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

std::optional<AttachmentFile> CObjPageItem::PendingImage() const {
    if (m_pendingImageFile.empty() || m_imageId.empty()) {
        return std::nullopt;
    }
    return AttachmentFile{m_secondId,
                          m_imageId,
                          CFuncFile::GetFileTitleFromPath(m_pendingImageFile, true),
                          "",
                          Session().UserName(),
                          "",
                          CFuncString::GetCurrentTimeString(false),
                          m_pendingImageFile};
}

void CObjPageItem::ReadImage() {
    m_image.reset();
    if (m_imageId.empty()) {
        return;
    }
    auto blob = Session().ReadImageBlob(m_imageId);
    auto picture = std::make_unique<CHImg>();
    if (blob && !blob->empty() && picture->LoadFromMemory(blob->data(), blob->size())) {
        m_image = std::move(picture);
        return;
    }
    m_strImageError = blob && !blob->empty() ? picture->GetLastError() : std::string();
    ui::MessageBox(m_strImageError.empty() ? "读取图象失败！" : "读取图象失败！\n" + m_strImageError, "提示",
                   ui::MB_OK | ui::MB_ICONERROR);
}

// --- picture pages ---

bool CObjPageItem::LoadBackgroundImage(const std::string& path) {
    m_pageKind = kPicturePage;
    m_strImageError.clear();
    CHImg picture(path, GetImageFileType(path), false);
    if (picture.IsEmpty()) {
        m_strImageError = picture.GetLastError();
        return false;
    }
    DibHandle sheet = picture.CreateCompatibleBitmap(kSheetWidth, kSheetHeight);
    const std::string jpeg = NewWorkingFilePath(".jpg");
    if (sheet.IsNull() || jpeg.empty() ||
        !picture.SaveJpeg(sheet, jpeg, image::ApplicationJpegOptions(), false, false)) {
        m_strImageError = picture.GetLastError();
        return false;
    }
    auto page = std::make_unique<CHImg>(jpeg, image::kTypeJpeg, false);
    if (page->IsEmpty()) {
        m_strImageError = page->GetLastError();
        return false;
    }
    m_image = std::move(page);
    m_pendingImageFile = jpeg;
    return true;
}

// --- layout ---

std::int32_t CObjPageItem::FootnoteLines() const {
    return static_cast<std::int32_t>(std::count(m_footnote.begin(), m_footnote.end(), '\n')) + 1;
}

void CObjPageItem::Layout() {
    const double zoom = ActiveView().Zoom();
    const PageMargins margins = Session().Margins();
    auto units = [zoom](int millimetres) {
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
        m_footerRect.top = lines > 2 ? content.bottom - 25 * lines : content.bottom - 50;
        content.bottom = m_footerRect.top;
    } else {
        m_footerRect = {};
    }
    m_contentRect = content;
    m_rootLayer.m_rect = Shrunk(content, 1);
    m_rootLayer.Layout();
}

// --- the rest passes to the root layer ---

void CObjPageItem::Refresh() {
    m_rootLayer.Refresh();
}

CObjBase* CObjPageItem::FindById(std::string_view id) {
    return m_rootLayer.FindById(id);
}

CObjLayerCellItem* CObjPageItem::NextCellAfter(CObjLayerCellItem* cell) {
    return m_rootLayer.NextCellAfter(cell);
}

bool CObjPageItem::ContainsCell(const CObjLayerCellItem* cell) const {
    return m_rootLayer.ContainsCell(cell);
}

CObjBase* CObjPageItem::HitTest(ItemView* view, unsigned flags, int x, int y) {
    if (auto* hit = m_rootLayer.HitTest(view, flags, x, y)) {
        return hit;
    }
    int mode = (view ? *view : ActiveView()).ClickMode();
    return mode == ItemView::kClickLabels && RectContains(m_rect, x, y) ? this : nullptr;
}

void CObjPageItem::ReleaseResources() {
    m_image.reset();
    m_rootLayer.ReleaseResources();
    m_titles.clear();
}

} // namespace forms
