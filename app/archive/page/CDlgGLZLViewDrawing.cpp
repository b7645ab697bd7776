// The person's archive page as it is drawn: the three sections with their titles, header rows, cells and
// links, into the off-screen image of every paint. The drawing records the row and link rectangles that
// the clicks are tested against.
#include "app/archive/page/CDlgGLZLView.h"

#include "app/controls/CAppFonts.h"
#include "app/controls/DrawHelpers.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "platform/text/DateText.h"
#include "forms/text/DrawTaggedText.h"

#include <QDate>
#include <QPainter>

using archive::ArchiveRow;
using archive::PenaltyRow;
using gdi::Rect;

namespace {

constexpr gdi::COLORREF kGrid = 0xD2D2D2;
constexpr gdi::COLORREF kHeaderFill = 0xF8F6F5;
constexpr gdi::COLORREF kSelectedFill = 0xE6E6E6;
constexpr gdi::COLORREF kOddFill = 0xFAFAFA;
constexpr gdi::COLORREF kWhite = 0xFFFFFF;
// Cells are blended instead of filled solid, so the picture DrawBottom puts down first still shows
// through the tables.
constexpr int kFillOpacity = 160;
constexpr int kTitleHeight = 29;
constexpr int kHeaderHeight = 29;
constexpr int kRowHeight = archive::kPageRowHeight;
constexpr int kSectionGap = 15;
constexpr unsigned kCentred = 5; // centred both ways
constexpr unsigned kVCentred = 4;
constexpr const char* kHoverOpen = "<font color='#cc0000' bold='1'>";
constexpr const char* kGreyOpen = "<font color='#a8a8a8'>";
constexpr const char* kFontClose = "</font>";
// Pictures of the link-button strip.
constexpr int kPictureNew = 0;
// Each picture is followed by its highlighted form, hence the steps of two: 2 is the plain sort
// button and 3 the one under the pointer.
constexpr int kPictureSort = 2;
constexpr int kPictureModify = 4;
// Images of the tree's icon strip.
constexpr int kLevelIconBase = 7;
constexpr int kRedPersonIcon = 10;
constexpr int kSamePostWarning = 1;
constexpr int kSanctionWarning = 0x10000;

// A zero-width or zero-height rectangle still counts as one pixel when tested against the visible part.
bool Meets(const Rect& r, const Rect& visible) {
    Rect t = r;
    if (t.Width() == 0) {
        t.left -= 1;
    }
    if (t.Height() == 0) {
        t.bottom += 1;
    }
    return !t.Intersected(visible).IsRectEmpty();
}

// Counts a year as 365 days and ignores leap days, so 3 years are reached after 1095 days, that
// day included. A date that cannot be read or does not exist counts as not long.
bool IsLongOnPost(const std::string& since, int years) {
    const std::optional<text::DateTimeParts> date = text::ParseDateTimeText(since);
    if (!date) {
        return false;
    }
    const QDate start(date->year, date->month, date->day);
    return start.isValid() && start.daysTo(QDate::currentDate()) >= static_cast<qint64>(years) * 365;
}

} // namespace

// What one drawing pass carries from section to section.
struct CDlgGLZLView::DrawState {
    gdi::Dc& dc;
    Rect visible;
    // The strip being drawn, in page coordinates. It is the vertical cursor the sections share:
    // each part moves it on by its own height even when it lies outside the visible part, or
    // everything below would shift.
    Rect band;
    // Counts the titles passed so far, so a section switched off leaves no gap in the numbering.
    int section = 0;
};

void CDlgGLZLView::paintEvent(QPaintEvent*) {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    const int scroll = ScrollPos();
    QImage buffer(w, h, QImage::Format_RGB32);
    {
        gdi::Dc dc(&buffer);
        // Shifts the page so that its visible part lands in the image: scrolled by 200 with a
        // height of 400, the page from 200 to 600 is drawn and y = 250 ends up in image row 50.
        dc.SetViewportOrg(0, -scroll);
        OnDraw(dc, Rect(0, scroll, w, scroll + h));
    }
    QPainter painter(this);
    // The inner block has ended the drawing context by now, so the image is complete when it is
    // copied to the widget.
    painter.drawImage(0, 0, buffer);
}

// Draws from back to front: white ground, the picture at the bottom, then the sections. The
// background has to be filled on each paint because the widget is marked opaque.
void CDlgGLZLView::OnDraw(gdi::Dc& dc, const Rect& visible) {
    dc.FillSolidRect(visible, kWhite);
    dc.SetBkMode(gdi::TRANSPARENT);
    const gdi::Font& font = m_app.m_fontSmall ? *m_app.m_fontSmall : CAppFonts::Small();
    dc.SelectObject(font);
    const int width = ClientWidth();
    DrawBottom(dc, width);

    DrawState s{dc, visible, Rect(10, 4, width - 10, 4 + kTitleHeight)};
    // Each bit shows one section: a value of 5 shows the basic data and the penalties, numbered 1
    // and 2.
    const int bits = m_app.m_tagXTSZ.iJMXS;
    if ((bits & kShowBasic) != 0) {
        DrawBasicSection(s);
    }
    if ((bits & kShowArchives) != 0) {
        DrawArchiveSection(s);
    }
    if ((bits & kShowPenalties) != 0) {
        DrawPenaltySection(s);
    }
}

void CDlgGLZLView::DrawBottom(gdi::Dc& dc, int width) {
    if (m_bmpBand.IsNull() || m_bmpCorner.IsNull()) {
        return;
    }
    // A short page has the picture at the bottom of the window, a long one at the end of the page:
    // with a window of 500, a page of 300 gives 500 and a page of 800 gives 800.
    const int bottom = std::max(m_columns.scrollHeight, height());
    const int w = m_bmpCorner.Width();
    const int h = m_bmpCorner.Height();
    // The band picture is repeated up to the corner picture, which takes the last w pixels on the
    // right.
    dc.TileBitmap(Rect(0, bottom - h, width - w, bottom), m_bmpBand, {0, bottom - h});
    dc.DrawBitmap(width - w, bottom - h, m_bmpCorner);
}

// Records the link and draws the title only when the band meets the visible part, and returns
// whether it did, so that the archive section knows when to place its second link. The section
// number and the band move on in both cases.
bool CDlgGLZLView::DrawTitle(DrawState& s, const std::string& text, Rect& link, int picture, bool available) {
    s.band.bottom = s.band.top + kTitleHeight;
    ++s.section;
    const bool drawn = Meets(s.band, s.visible);
    if (drawn) {
        Rect t = s.band;
        t.left += 5;
        t.right -= 3;
        t.bottom -= 7;
        // The button sits at the right end, 27 by 23. In the first band of a page 800 wide,
        // t.right is 787 and t.top is 4, which puts the link at x 760 to 787 and y 0 to 23.
        link = Rect(t.right - 27, t.top - 4, t.right, t.top - 4 + 23);
        if (!available) {
            m_linkButtons.DrawGrey(s.dc, picture, link.left, link.top);
        } else {
            // Compared with the rectangle just set, so the highlight is right even in the first
            // drawing after a change of layout.
            m_linkButtons.Draw(s.dc, link.PtInRect(m_ptLast) ? picture + 1 : picture, link.left, link.top);
        }
        const gdi::Font& bold = m_app.m_fontSmallBold ? *m_app.m_fontSmallBold : CAppFonts::SmallBold();
        const gdi::Font old = s.dc.SelectObject(bold);
        // The right end of the text is kept because the coloured bar below is to be as long as the
        // title; the thin grid line then runs on across the whole band.
        const int right =
            forms::DrawTaggedText(s.dc, t.left, t.top, t.right, t.bottom, std::to_string(s.section) + text, 0, 0);
        s.dc.SelectObject(old);
        s.dc.FillSolidRect(Rect(t.left - 5, t.bottom - 4, std::max(t.left, right), t.bottom), m_app.m_crTheme);
        DrawLine(s.dc, s.band.left, t.bottom, s.band.right, t.bottom, kGrid, 1);
    }
    s.band.OffsetRect(0, kTitleHeight);
    return drawn;
}

// Each cell names its text and how many columns it covers. The spans must add up to the columns of
// the table, as bounds is read up to that index: in the archive table seven single cells are
// followed by one of span 4, from bounds[7] to bounds[11].
void CDlgGLZLView::DrawHeader(DrawState& s, const int* bounds, const std::vector<std::pair<std::string, int>>& cells,
                              unsigned nameAlign) {
    s.band.bottom = s.band.top + kHeaderHeight;
    if (Meets(s.band, s.visible)) {
        int column = 0;
        for (const auto& [text, span] : cells) {
            const Rect cell(bounds[column], s.band.top, bounds[column + span], s.band.bottom);
            AlphaFillRect(s.dc, cell.left, cell.top, cell.right, cell.bottom, kHeaderFill, kFillOpacity);
            DrawRectEdges(s.dc, cell.left, cell.top, cell.right, cell.bottom, kGrid, 1, kEdgeAll);
            // Only the second column can differ: it takes the alignment passed in and an indent of
            // 3, so a heading can stand to the left over names drawn to the left.
            if (column == 1 && nameAlign != kCentred) {
                forms::DrawTaggedText(s.dc, cell.left + 3, cell.top, cell.right, cell.bottom, text, nameAlign, 0);
            } else {
                forms::DrawTaggedText(s.dc, cell.left, cell.top, cell.right, cell.bottom, text, kCentred, 0);
            }
            column += span;
        }
    }
    s.band.OffsetRect(0, kHeaderHeight);
    // Leaves the band one row high at the first data row. DrawBasicSection relies on this, as it
    // does not set the height itself.
    s.band.bottom = s.band.top + kRowHeight;
}

void CDlgGLZLView::DrawBasicSection(DrawState& s) {
    DrawTitle(s, ".基本情况", m_rcModifyLink, kPictureModify, IsModifyAvailable());
    // Eight columns, so nine bounds are read, the last being the right edge of the table.
    const int* b = m_columns.basic.data();
    DrawHeader(s, b,
               {{"状态", 1},
                {"档案编号", 1},
                {"出生日期", 1},
                {"学历", 1},
                {"政治面貌", 1},
                {"职级", 1},
                {"职务", 1},
                {"单位", 1}},
               kCentred);
    const OrgNode* node = SelectedNode();
    // Without a selected person the row stays blank, but the band still moves past it and the
    // sections below keep their places.
    if (node != nullptr && Meets(s.band, s.visible)) {
        const std::string values[] = {node->ZT,   node->DABH, node->CSRQ, node->XL,
                                      node->ZZMM, node->ZJ,   node->ZW,   node->DW};
        for (int i = 0; i < 8; ++i) {
            const Rect cell(b[i], s.band.top, b[i + 1], s.band.bottom);
            AlphaFillRect(s.dc, cell.left, cell.top, cell.right, cell.bottom, kWhite, kFillOpacity);
            DrawRectEdges(s.dc, cell.left, cell.top, cell.right, cell.bottom, kGrid, 1, kEdgeAll);
            // Only the first cell can carry the warning icon, and only with a date on the post,
            // the warning kind switched on and the number of years reached. Its text then starts
            // at 22 to clear the icon, and is centred otherwise.
            const bool samePost = i == 0 && !node->ZWRQ.empty() && m_app.IsWarningKindOn(kSamePostWarning) &&
                                  IsLongOnPost(node->ZWRQ, m_app.m_tagYJCS.iGZLX);
            if (samePost) {
                m_personIcons.Draw(s.dc, kLevelIconBase + 1, cell.left + 3, cell.top + 4);
                s.dc.DrawText(values[i], Rect(cell.left + 22, cell.top, cell.right, cell.bottom),
                              gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
            } else {
                s.dc.DrawText(values[i], cell, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
            }
        }
    }
    s.band.OffsetRect(0, kRowHeight + kSectionGap);
}

// Draws one merged cell in the first column over all the rows from top to bottom, with the label
// centred in it.
void CDlgGLZLView::DrawGroupCell(DrawState& s, const std::string& label, int top, int bottom) {
    const int* b = m_columns.archive.data();
    const Rect cell(b[0], top, b[1], bottom);
    AlphaFillRect(s.dc, cell.left, cell.top, cell.right, cell.bottom, kSelectedFill, kFillOpacity);
    DrawRectEdges(s.dc, cell.left, cell.top, cell.right, cell.bottom, kGrid, 1, kEdgeAll);
    s.dc.DrawText(label, cell, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

void CDlgGLZLView::DrawLinkCell(DrawState& s, const Rect& cell, const std::string& text, bool visible, Rect& link) {
    if (!visible) {
        // An empty rectangle cannot be hit, so a link that is not shown takes neither clicks nor
        // the hand cursor. Without this the one from an earlier drawing would stay live.
        link = Rect();
        return;
    }
    // The whole cell reacts, not just the text in it.
    link = cell;
    const std::string shown = cell.PtInRect(m_ptLast) ? kHoverOpen + text + kFontClose : text;
    forms::DrawTaggedText(s.dc, cell.left, cell.top, cell.right, cell.bottom, shown, kCentred, 0);
}

// Draws the rows and collects neighbouring ones with the same group under one cell on the left.
// The height of that cell is known only when the group ends, so it is drawn at the next change of
// group or after the last row.
void CDlgGLZLView::DrawArchiveSection(DrawState& s) {
    const std::string count = m_bRowsUnread ? std::string("读取失败") : std::to_string(m_rows.archives.size());
    const bool canCreate = IsNewArchiveAvailable();
    // The hover tag is reused here to print the count bold and red, whether or not the pointer is
    // near.
    if (DrawTitle(s, ".廉政电子档案 (" + std::string(kHoverOpen) + count + kFontClose + ")", m_rcNewLink, kPictureNew,
                  canCreate)) {
        m_rcSortLink = m_rcNewLink;
        // The sort button stands to the left of the new button: 27 for its width and 5 for the
        // gap. It is placed only when the title was drawn, since it is derived from that link.
        m_rcSortLink.OffsetRect(-32, 0);
        m_linkButtons.Draw(s.dc, m_rcSortLink.PtInRect(m_ptLast) ? kPictureSort + 1 : kPictureSort, m_rcSortLink.left,
                           m_rcSortLink.top);
    }
    const int* b = m_columns.archive.data();
    DrawHeader(s, b,
               {{"类型", 1},
                {"档案名称", 1},
                {"备注", 1},
                {"填表人", 1},
                {"建档日期", 1},
                {"最后修改日期", 1},
                {"上报日期", 1},
                {"操作", 4}},
               kVCentred);
    const archive::LinkContext rule = LinkRuleContext();
    std::string current;
    int groupTop = s.band.top;
    for (std::size_t i = 0; i < m_rows.archives.size(); ++i) {
        ArchiveRow& row = m_rows.archives[i];
        s.band.bottom = s.band.top + kRowHeight;
        // Rows outside the visible part are skipped and keep their old rectangles; the pointer
        // cannot reach them. The cell of a group that begins above the visible part therefore
        // starts at its first visible row.
        if (Meets(s.band, s.visible)) {
            row.rcRow = s.band;
            // Relies on the rows coming in group order: three rows of one year followed by another
            // year give one cell three rows high, while a group that came back later would get a
            // second cell.
            if (row.strGroup != current) {
                if (!current.empty()) {
                    DrawGroupCell(s, current, groupTop, s.band.top);
                }
                current = row.strGroup;
                groupTop = s.band.top;
            }
            // The selection wins over the stripes; otherwise the second, fourth and further even
            // rows are tinted.
            const gdi::COLORREF fill = static_cast<int>(i) == m_nSelectedArchive ? kSelectedFill
                                       : (i % 2 == 1)                            ? kOddFill
                                                                                 : kWhite;
            // Column 0 is left out because the group cell covers it. The last cell ends at b[11],
            // so the archive columns need twelve bounds.
            for (int c = 1; c <= 10; ++c) {
                AlphaFillRect(s.dc, b[c], s.band.top, b[c + 1], s.band.bottom, fill, kFillOpacity);
                DrawRectEdges(s.dc, b[c], s.band.top, b[c + 1], s.band.bottom, kGrid, 1, kEdgeAll);
            }
            const int top = s.band.top;
            const int bottom = s.band.bottom;
            // The level picks the person icon: level 1 gives image 8. The two icons start 19
            // apart, at 4 and 23, and the name follows at 42.
            m_personIcons.Draw(s.dc, kLevelIconBase + row.nLevel, b[1] + 4, top + 4);
            m_kindIcons.Draw(s.dc, row.nKind, b[1] + 23, top + 4);
            s.dc.DrawText(row.strWJM, Rect(b[1] + 42, top, b[2], bottom),
                          gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_END_ELLIPSIS);
            const std::string* texts[] = {&row.strBZ, &row.strLRR, &row.strQSRQ, &row.strZZRQ, &row.strSBRQ};
            // Columns 2 to 6 take the texts 0 to 4 in the order of the header.
            for (int c = 2; c <= 6; ++c) {
                forms::DrawTaggedText(s.dc, b[c], top, b[c + 1], bottom, *texts[c - 2], kCentred, 0);
            }
            // The number given to the link rule is the column itself, 7 to 10, the same that
            // indexes the bounds of its cell. Each call also records or empties the rectangle
            // OnRowLink tests.
            DrawLinkCell(s, Rect(b[7], top, b[8], bottom), "查阅", archive::IsLinkVisible(7, row.nSBZT, rule),
                         row.rcView);
            DrawLinkCell(s, Rect(b[8], top, b[9], bottom), "修改", archive::IsLinkVisible(8, row.nSBZT, rule),
                         row.rcEdit);
            DrawLinkCell(s, Rect(b[9], top, b[10], bottom), "删除", archive::IsLinkVisible(9, row.nSBZT, rule),
                         row.rcDelete);
            // The text of this link follows the row's state as well, not just whether it is shown.
            DrawLinkCell(s, Rect(b[10], top, b[11], bottom), archive::SubmitLinkText(row.nSBZT),
                         archive::IsLinkVisible(10, row.nSBZT, rule), row.rcSubmit);
        }
        s.band.OffsetRect(0, kRowHeight);
    }
    // The last group has no change after it to trigger its cell. With no visible row the label is
    // empty and nothing is drawn.
    if (!current.empty()) {
        DrawGroupCell(s, current, groupTop, s.band.top);
    }
    s.band.OffsetRect(0, kSectionGap);
}

void CDlgGLZLView::DrawPenaltySection(DrawState& s) {
    const std::string count = m_bRowsUnread ? std::string("读取失败") : std::to_string(m_rows.penalties.size());
    const bool dialog = IsPenaltyDialogAvailable();
    DrawTitle(s, ".受处分情况 (" + std::string(kHoverOpen) + count + kFontClose + ")", m_rcNewPenaltyLink, kPictureNew,
              dialog);
    const int* b = m_columns.penalty.data();
    DrawHeader(s, b, {{"时间", 1}, {"所受处分", 1}, {"受处分原因", 1}, {"处分机关", 1}, {"文号", 1}, {"操作", 2}},
               kCentred);
    const bool sanctionWarning = m_app.IsWarningKindOn(kSanctionWarning);
    // Asks only whether there is a dialog for editing; who is logged in is checked by
    // OnPenaltyLink at the click.
    const bool canEdit = static_cast<bool>(m_windows.Dialogs().runEditPenalty);
    for (std::size_t i = 0; i < m_rows.penalties.size(); ++i) {
        PenaltyRow& row = m_rows.penalties[i];
        s.band.bottom = s.band.top + kRowHeight;
        if (Meets(s.band, s.visible)) {
            row.rcRow = s.band;
            const int top = s.band.top;
            const int bottom = s.band.bottom;
            const gdi::COLORREF fill = static_cast<int>(i) == m_nSelectedPenalty ? kSelectedFill
                                       : (i % 2 == 1)                            ? kOddFill
                                                                                 : kWhite;
            // There is no group cell here, so the fill starts at column 0; seven columns need
            // eight bounds.
            for (int c = 0; c <= 6; ++c) {
                AlphaFillRect(s.dc, b[c], top, b[c + 1], bottom, fill, kFillOpacity);
                DrawRectEdges(s.dc, b[c], top, b[c + 1], bottom, kGrid, 1, kEdgeAll);
            }
            int x = b[0] + 4;
            // The warning icon pushes the rest to the right: without it the kind icon is at 4 and
            // the time at 23, with it they are at 23 and 42.
            if (sanctionWarning) {
                m_personIcons.Draw(s.dc, kRedPersonIcon, x, top + 4);
                x += 19;
            }
            m_kindIcons.Draw(s.dc, row.nKind, x, top + 4);
            x += 19;
            s.dc.DrawText(row.strTime, Rect(x, top, b[1], bottom), gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
            const std::string* texts[] = {&row.strSanction, &row.strReason, &row.strAuthority, &row.strDocNo};
            for (int c = 1; c <= 4; ++c) {
                forms::DrawTaggedText(s.dc, b[c], top, b[c + 1], bottom, *texts[c - 1], kCentred, 0);
            }
            const Rect editCell(b[5], top, b[6], bottom);
            if (canEdit) {
                DrawLinkCell(s, editCell, "修改", true, row.rcEdit);
            } else {
                // The text is still drawn, in grey, but the empty rectangle makes it inert. A
                // column of no width gets no text at all.
                row.rcEdit = Rect();
                if (editCell.Width() > 0) {
                    forms::DrawTaggedText(s.dc, editCell.left, top, editCell.right, bottom,
                                          std::string(kGreyOpen) + "修改" + kFontClose, kCentred, 0);
                }
            }
            DrawLinkCell(s, Rect(b[6], top, b[7], bottom), "删除", true, row.rcDelete);
        }
        // Moves on for rows out of view too, so each row has a fixed place on the page whatever
        // the scroll position.
        s.band.OffsetRect(0, kRowHeight);
    }
}
