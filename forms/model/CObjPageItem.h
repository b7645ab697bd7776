#pragma once

#include "forms/hooks/ArchiveSession.h"
#include "forms/model/CObjBase.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjPageTitle.h"
#include "forms/model/PagePictures.h"
#include "common/image/CHImg.h"
#include "platform/gdi/Bitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class ItemView;

// One A4 sheet of an electronic form: margins, a title area, the root layer with the table and a footer
// line; or, as a picture page, a scanned or imported picture kept in AD03. Cover pages carry title items.
class CObjPageItem : public CObjBase {
public:
    enum PageKind : std::int32_t { kFormPage = 1, kPicturePage = 2 };

    static constexpr std::int32_t kStampPicture = 20130306;
    static constexpr std::int32_t kStampReserved = 20130623;
    static constexpr std::int32_t kStampFooter = 20130811;
    static constexpr std::int32_t kStampTableNumberText = 20130913;
    // Size of a screen page at zoom 1; picture pages are kept at this size.
    static constexpr std::int32_t kSheetWidth = 827;
    static constexpr std::int32_t kSheetHeight = 1169;

    CObjPageItem();
    explicit CObjPageItem(ForReading);
    ~CObjPageItem() override;

    void Serialize(FormArchive& ar) override;
    void Refresh(const FormServices& services) override;
    CObjBase* FindById(std::string_view id) override;
    void Draw(const FormServices& services, gdi::Dc& dc) override;
    void Layout(const FormServices& services) override;
    void ReleaseResources() override;
    CObjBase* HitTest(const FormServices& services, unsigned flags, int x, int y) override;
    CObjLayerCellItem* NextCellAfter(int request, CObjLayerCellItem* cell) override;
    bool ContainsCell(const CObjLayerCellItem* cell) const override;

    CObjLayerCellItem* FindFirstCell() const { return m_rootLayer.FindFirstCell(); }
    // Turns the page into a picture page from a picture file: the picture is stretched to the page and
    // kept as JPEG bytes (encoded with the options) until the record's store puts it into AD03; false
    // (with the reason in m_strImageError) when the file holds no picture or it cannot be encoded. Safe on
    // a worker thread for a page no view shows yet.
    bool LoadBackgroundImage(const std::string& path, const JpegOptions& options);
    // The AD03 row that the pending picture goes into, with the record whose document holds the page:
    // the page has to be written first, which gives the picture its id. The picture stays pending until
    // the record's store clears it; nothing when there is none. user: who stores the record.
    std::optional<AttachmentFile> PendingImage(const std::string& user) const;

    // --- the picture of a picture page (PagePictures) ---
    // Whether the page can read its picture (again) by itself: a stored or a pending one.
    bool CanReadPictureAgain() const;
    // The bytes of decoded pixels the page holds.
    std::size_t PictureBytesHeld() const;
    // Lets the decoded pixels go, when the page can read its picture again.
    void DropPicture();
    // The picture's JPEG bytes: the pending ones, else the stored ones read by the image id; null (the
    // reason in m_strImageError) when there are none. Reads the database: window thread.
    PictureBytes ReadPictureBytes(ArchiveSession& session);
    // Where the picture is drawn in the sheet.
    Rect PictureRect() const;
    // Whether the page has no screen picture of the size yet, or only a quick one, and can have one.
    bool WantsScreenPicture(int width, int height) const;
    // The picture scaled to its place on the screen, made off the window thread.
    void TakeScreenPicture(QImage picture);
    // A picture of the size made at once for a first paint (QuickScreenPicture): shown until the smooth one
    // comes.
    void TakeQuickScreenPicture(QImage picture);
    bool HoldsQuickScreenPicture() const { return m_screenPictureQuick; }
    // Reads and decodes the picture when the page holds none (printing, exporting, and views that do not
    // prepare their pictures); false, with the page shown damaged, when it cannot be had.
    bool LoadPicture(ArchiveSession& session);
    // The picture cannot be read or decoded: the page shows the damaged mark, and the message naming the
    // page and the reason is shown once.
    void PictureFailed(const std::string& reason);
    bool IsPictureDamaged() const { return m_pictureDamaged; }
    // The lines of the footnote (split at "\n").
    std::int32_t FootnoteLines() const;

    Rect m_contentRect;
    Rect m_titleRect;
    Rect m_footerRect;
    Rect m_marginRect;
    // Empty: the footer shows the filling date; "#": no footer text; otherwise a note.
    std::string m_footnote;
    std::int32_t m_footerOn = 1;
    CObjLayer m_rootLayer;
    std::int32_t m_reserved = 0;
    std::vector<std::unique_ptr<CObjPageTitle>> m_titles;
    // Positive: the title area shows "表" and the number; 0: the footer shows the page number.
    std::int32_t m_tableNumber = 0;
    std::string m_tableNumberText;
    std::int32_t m_pageKind = kFormPage;
    // AD03 id of the page picture.
    std::string m_imageId;
    // A picture still to be stored in AD03 with the record: the file name it is stored under, and its
    // JPEG bytes.
    std::string m_pendingImageName;
    PictureBytes m_pendingImage;
    // The decoded picture while the page holds it: printing and exporting draw it.
    std::unique_ptr<CHImg> m_image;
    // Why the last picture could not be read or made.
    std::string m_strImageError;

private:
    void DrawPicture(const FormServices& services, gdi::Dc& dc);
    void DrawDamagedMark(gdi::Dc& dc, const Rect& area);
    // "正在读取第 N 页…" in the middle of a picture still being read.
    void DrawComingText(gdi::Dc& dc, const Rect& area);
    void DrawTitleArea(ItemView& view, gdi::Dc& dc);
    void DrawFooter(const FormServices& services, gdi::Dc& dc);
    void DrawSheet(gdi::Dc& dc);

    // The picture as last drawn on the screen, at its size there.
    gdi::Bitmap m_screenPicture;
    bool m_screenPictureQuick = false;
    bool m_pictureDamaged = false;
};

} // namespace forms
