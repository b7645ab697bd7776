// Drawing of a page: the sheet with its shadow and crop marks, a picture page's picture and badge, the
// title area, the table and the footer line.
#include "forms/draw/DrawHelpers.h"
#include "forms/hooks/FormServices.h"
#include "forms/draw/CDrawStyle.h"
#include "forms/model/CObjPageItem.h"
#include "forms/text/DrawFittedText.h"
#include "forms/util/Numbers.h"
#include "common/image/DibPaint.h"

namespace forms {

namespace {

constexpr ColorRef kCropMark = 0xAAAAAA;
// A picture that cannot be read: crossed out, with the words in the middle.
constexpr ColorRef kDamagedMark = 0x0000C0;
constexpr const char* kDamagedText = "图象读取失败";
// A picture on its way (a slow disk or share, a busy service): the page says so until it comes.
constexpr ColorRef kComingText = 0x808080;
// Device units, not scaled by the zoom, so the marks keep their length on the screen.
constexpr int kCropMarkLength = 20;
constexpr int kBadgeOpacity = 112;
constexpr unsigned kOneLineCentred = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
constexpr unsigned kOneLineBottomCentred = gdi::DT_CENTER | gdi::DT_BOTTOM | gdi::DT_SINGLELINE;

// Shared by the badge, the footer and the waiting text, so that a page is numbered alike in all
// three: 3 gives "第 3 页".
std::string PageNumberText(std::int32_t number) {
    return "第 " + std::to_string(number) + " 页";
}

std::string ComingText(std::int32_t number) {
    return "正在读取" + PageNumberText(number) + "…";
}

void Fitted(gdi::Dc& dc, std::string_view text, const Rect& r, unsigned format, double spacing) {
    DrawFittedText(dc, text, r.left, r.top, r.right, r.bottom, format, spacing, true);
}

} // namespace

// After the sheet, exactly one of three bodies is drawn: the picture with its badge, the title
// items, or title area, table and footer. A page with even one title item therefore never shows
// its own title area, table or footer.
void CObjPageItem::Draw(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    if (!v.IsRectVisible(m_rect)) {
        return;
    }
    // Only printing leaves the sheet out; an export still gets shadow, border and crop marks.
    if (!v.IsPrinting()) {
        DrawSheet(dc);
    }
    if (m_pageKind != kFormPage) {
        DrawPicture(services, dc);
        int centre = m_rect.left + m_rect.Width() / 2;
        // The badge is 70 by 20 at any zoom and ends 10 above the sheet's lower edge. With left 0
        // and width 827 the centre is 413, so it spans 378 to 448.
        Rect badge(centre - 35, m_rect.bottom - 30, centre + 35, m_rect.bottom - 10);
        // Has to come after the picture, which would otherwise cover it. It is drawn whatever
        // DrawPicture ended with, so a damaged or still awaited page shows its number too.
        AlphaFillRect(dc, badge, 0, kBadgeOpacity);
        gdi::Font oldFont = dc.SelectObject(gdi::Font("宋体", 14));
        ColorRef oldColour = dc.SetTextColor(0xFFFFFF);
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.DrawText(PageNumberText(m_displayNumber), badge, kOneLineCentred);
        dc.SetTextColor(oldColour);
        dc.SelectObject(oldFont);
        return;
    }
    if (!m_titles.empty()) {
        for (auto& title : m_titles) {
            title->Draw(services, dc);
        }
        return;
    }
    DrawTitleArea(v, dc);
    if (v.IsRectVisible(m_contentRect)) {
        m_rootLayer.Draw(services, dc);
    }
    DrawFooter(services, dc);
}

// Tries the cheapest source first: the bitmap already scaled for the screen, then the decoded
// picture, then reading it. Printing and exporting skip the bitmap, which has only the resolution
// of the current zoom.
void CObjPageItem::DrawPicture(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    const Rect target = PictureRect();
    if (target.IsRectEmpty()) {
        return;
    }
    const bool screen = !v.IsPrinting() && !v.IsExporting();
    // On the screen the picture is drawn as it was scaled for this zoom, once.
    if (screen && m_screenPicture.Width() == target.Width() && m_screenPicture.Height() == target.Height()) {
        // Only the size is compared, so a quick picture is shown here as well until the smooth one
        // replaces it.
        dc.DrawBitmap(target.left, target.top, m_screenPicture);
        PagePictures::Touch(*this);
        return;
    }
    if (!m_image || m_image->IsEmpty()) {
        // Tested before any reading, so that a page already marked as damaged is not read again at
        // every paint.
        if (m_pictureDamaged) {
            DrawDamagedMark(dc, target);
            return;
        }
        // Neither stored nor pending: the area stays as the sheet left it, without the damaged
        // mark.
        if (!CanReadPictureAgain()) {
            return;
        }
        if (screen && v.PreparesPictures()) {
            // Read and decoded off the window thread; the page is painted again with it.
            v.PictureWanted();
            DrawComingText(dc, target);
            return;
        }
        // Reached by printing, exporting and views that do not prepare pictures; these wait for
        // the read. Success has to leave m_image set, since the code below uses it unchecked.
        if (!LoadPicture(services.Session())) {
            DrawDamagedMark(dc, target);
            return;
        }
    }
    if (!screen) {
        m_image->Draw(dc, target, Rect(0, 0, m_image->GetDisplayWidth(), m_image->GetDisplayHeight()));
        PagePictures::Touch(*this);
        return;
    }
    // Scaled to exactly the target size, which is what the size test above looks for: the next
    // paint at this zoom takes the short way out.
    QImage scaled = ScaleScreenPicture(image::DibToQImage(m_image->GetDib()), target.Width(), target.Height());
    // Has to follow the scaling, which reads these pixels. A picture that cannot be read again
    // keeps them, as another zoom will need them; otherwise the next zoom reads the picture anew.
    if (CanReadPictureAgain()) {
        m_image.reset(); // the screen needs only its own size
    }
    TakeScreenPicture(std::move(scaled));
    dc.DrawBitmap(target.left, target.top, m_screenPicture);
}

void CObjPageItem::DrawComingText(gdi::Dc& dc, const Rect& area) {
    gdi::Font oldFont = dc.SelectObject(gdi::Font("宋体", 14));
    ColorRef oldColour = dc.SetTextColor(kComingText);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.DrawText(ComingText(m_displayNumber), area, kOneLineCentred);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
}

void CObjPageItem::DrawDamagedMark(gdi::Dc& dc, const Rect& area) {
    DrawLine(dc, area.left, area.top, area.right, area.bottom, kDamagedMark, 1);
    DrawLine(dc, area.right, area.top, area.left, area.bottom, kDamagedMark, 1);
    gdi::Font oldFont = dc.SelectObject(gdi::Font("宋体", 14));
    ColorRef oldColour = dc.SetTextColor(kDamagedMark);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.DrawText(kDamagedText, area, kOneLineCentred);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
}

void CObjPageItem::DrawSheet(gdi::Dc& dc) {
    Rect shadow = m_rect;
    // The page is painted over the shadow, so only a strip 3 wide at the right and lower edges
    // stays visible.
    shadow.OffsetRect(3, 3);
    dc.FillSolidRect(shadow, 0);
    // Black first, then white one unit further in: what remains of the black is the page's border.
    dc.FillSolidRect(m_rect, 0);
    dc.FillSolidRect(Shrunk(m_rect, 1), 0xFFFFFF);
    if (m_titles.empty()) {
        DrawRectEdges(dc, m_contentRect, 0, 1, 15);
    }
    const Rect& m = m_marginRect;
    // Each entry is a corner of the margin rectangle with the direction pointing away from it. A
    // corner at (100, 120) with -1, -1 gets one line to x = 80 and one to y = 100.
    const int n = kCropMarkLength;
    for (auto [x, y, dx, dy] : {std::array{m.left, m.top, -1, -1}, std::array{m.right, m.top, 1, -1},
                                std::array{m.left, m.bottom, -1, 1}, std::array{m.right, m.bottom, 1, 1}}) {
        DrawLine(dc, x, y, x + dx * n, y, kCropMark, 1);
        DrawLine(dc, x, y, x, y + dy * n, kCropMark, 1);
    }
}

// Title and table number are drawn one after the other with the page's own m_font, so painting
// changes the item's style. The font must be set before each SelectStyle, and each SelectStyle
// needs its RestoreStyle before the next change.
void CObjPageItem::DrawTitleArea(ItemView& v, gdi::Dc& dc) {
    const bool numbered = m_tableNumber > 0 || !m_tableNumberText.empty();
    if ((m_text.empty() && !numbered) || !v.IsRectVisible(m_titleRect)) {
        return;
    }
    const double zoom = v.Zoom();
    // The title's font stays in the page's style.
    m_fontSize = 28;
    m_font.SetWeight(kWeightBold);
    m_font.SetFaceName("黑体");
    // m_fontSize keeps the size at zoom 1 while the font takes the scaled height: 28 becomes 35 at
    // zoom 1.25.
    m_font.SetHeight(TruncToInt(28 * zoom));
    SelectStyle(dc);
    if (!m_text.empty()) {
        if (m_text.find('\n') == std::string::npos) {
            // A one-line title is fitted into the middle half of the area, so it does not grow to
            // the full height: with a height of 100 it gets 25 to 75. Several lines need the whole
            // area.
            int quarter = m_titleRect.Height() / 4;
            Fitted(dc, m_text, Shrunk(m_titleRect, 0, quarter, 0, quarter), gdi::DT_CENTER | gdi::DT_VCENTER, 0);
        } else {
            Fitted(dc, m_text, m_titleRect, gdi::DT_CENTER | gdi::DT_VCENTER, 0.3);
        }
    }
    RestoreStyle(dc);
    if (!numbered) {
        return;
    }
    m_fontSize = 18;
    m_font.SetWeight(kWeightBold);
    m_font.SetFaceName("仿宋_GB2312");
    m_font.SetHeight(TruncToInt(18 * zoom));
    SelectStyle(dc);
    // A positive number wins over the text: 3 gives "表3" even when a text is set, while 0 with the
    // text "3-1" gives "表3-1".
    std::string number = "表" + (m_tableNumber < 1 ? m_tableNumberText : std::to_string(m_tableNumber));
    Fitted(dc, number, Shrunk(m_titleRect, 0, 0, 10, 3), gdi::DT_RIGHT | gdi::DT_BOTTOM, 0);
    RestoreStyle(dc);
}

void CObjPageItem::DrawFooter(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    if (!v.IsRectVisible(m_footerRect)) {
        return;
    }
    const Rect& f = m_footerRect;
    ArchiveSession& session = services.Session();
    if (!m_footnote.empty() && m_footnote != "#") {
        gdi::Font old = dc.SelectObject(gdi::Font("宋体", 12, kWeightBold));
        Fitted(dc, "注：", Rect(f.left + 10, f.top + 6, f.right, f.bottom), 0, 0);
        // The font returned here is the label's and is dropped on purpose; the one to put back at
        // the end is the first, held in old.
        dc.SelectObject(gdi::Font("宋体", 14));
        Fitted(dc, m_footnote, Rect(f.left + 40, f.top + 6, f.right, f.bottom), 0, 0.4);
        dc.SelectObject(old);
    } else if (m_footnote.empty()) {
        CDrawStyle style;
        style.Select(dc);
        Fitted(dc, "填表日期：" + session.FillingDate(), Rect(f.left + 10, f.top + 6, f.right, f.bottom), 0, 0);
        std::string remark = session.Remark();
        if (!remark.empty()) {
            // Starts 160 from the left and is set to the right, which leaves the left part of the
            // line to the date.
            Fitted(dc, "备注：" + remark, Rect(f.left + 160, f.top + 6, f.right - 10, f.bottom), gdi::DT_RIGHT, 0);
        }
        style.Restore(dc);
    }
    // Independent of the note, so a footnote of "#" still leaves the page number. A negative table
    // number gives no page number, and the title area then shows a number only if
    // m_tableNumberText is set.
    if (m_tableNumber == 0) {
        gdi::Font old = dc.SelectObject(gdi::Font("宋体", 14));
        dc.DrawText(PageNumberText(m_displayNumber), Shrunk(f, 0, 0, 0, 6), kOneLineBottomCentred);
        dc.SelectObject(old);
    }
}

} // namespace forms
