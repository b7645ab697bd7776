// Drawing of a table cell: its box, photo and text, the fixed texts of the special cells, the attachment
// grid of kind 7 and the file button of kind 8.
#include "forms/draw/DrawHelpers.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/text/DrawFittedText.h"
#include "forms/text/DrawTaggedText.h"
#include "forms/text/TextChars.h"
#include "forms/util/Numbers.h"

#include <array>

namespace forms {

namespace {

constexpr ColorRef kInputBackground = gdi::RGB(241, 245, 254);
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kSelectedRow = gdi::RGB(49, 106, 197);
constexpr ColorRef kAddColour = gdi::RGB(0, 0, 255);
constexpr ColorRef kDeleteColour = gdi::RGB(255, 0, 0);
constexpr ColorRef kFileButton = gdi::RGB(230, 230, 230);
constexpr ColorRef kFileStrip = gdi::RGB(255, 138, 0);
constexpr unsigned kOneLineCentred = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
constexpr int kSignatureLineLength = 290;

// Widths in percent of the cell, each set adding up to 100. The sixth column holds the add and
// delete buttons; without it the remark column gets its 8 percent, 48 instead of 40.
constexpr std::array<int, 6> kEditColumns = {25, 40, 8, 8, 11, 8};
constexpr std::array<int, 5> kViewColumns = {25, 48, 8, 8, 11};

// Marks every occurrence of the search word with a yellow background piece.
std::string Highlighted(const std::string& text, const std::string& word) {
    // The word must not be empty: find would then match at the same place for ever. Callers ask
    // ContainsWord first. Matches do not overlap, as the search goes on behind each one: in
    // "ababab" the word "aba" is marked once, at the start, and "bab" is copied as it is.
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, pos)) {
        out += text.substr(pos, at - pos);
        out += "<font bkcolor='#ffff00'>" + word + "</font>";
        pos = at + word.size();
    }
    return out + text.substr(pos);
}

bool ContainsWord(const std::string& text, const std::string& word) {
    // An empty search word counts as not contained, which also keeps it away from Highlighted.
    return !word.empty() && text.find(word) != std::string::npos;
}

void Fitted(gdi::Dc& dc, std::string_view text, const Rect& r, unsigned format) {
    DrawFittedText(dc, text, r.left, r.top, r.right, r.bottom, format, 0, false);
}

// The placeholder of an empty photo: two fixed lines, each kept whole. The font shrinks until the longer
// line fits the cell's width, so that no line breaks before its closing bracket.
void DrawPhotoPlaceholder(gdi::Dc& dc, const Rect& r) {
    constexpr std::string_view kFirstLine = "正面免冠（2寸）";
    const gdi::Font original = dc.GetCurrentFont();
    gdi::LogFont log = original.Log();
    // A font height that is not positive does not give the pixel height directly, so the loop
    // starts from the measured one.
    int height = log.Height() > 0 ? log.Height() : dc.GetTextMetrics().tmHeight;
    const int room = r.Width() - 2; // the fitted text keeps a pixel on either side
    // Measured as the fitted text lays out its lines: character by character.
    const auto width = [&dc, chars = SplitCharacters(kFirstLine)] {
        int sum = 0;
        for (const auto& ch : chars) {
            sum += dc.GetTextExtent(ch).cx;
        }
        return sum;
    };
    // The width is measured with the font selected in dc, so each smaller font has to be selected
    // before the next test. The lower limit of 1 ends the loop even when the cell has no room at
    // all.
    while (width() > room && height > 1) {
        log.SetHeight(--height);
        dc.SelectObject(gdi::Font(log));
    }
    Fitted(dc, "正面免冠（2寸）\n彩色照片", r, gdi::DT_CENTER | gdi::DT_VCENTER);
    // The caller goes on drawing with this dc and expects its own font back.
    dc.SelectObject(original);
}

// A short text of the attachment grid (creator, size, date) on one line, whole: in a narrow cell the font shrinks
// until it fits with a little air at either side, so that a date is never cut.
constexpr int kGridTextAir = 2;
void DrawOneLineWhole(gdi::Dc& dc, const std::string& text, const Rect& cell) {
    const gdi::Font original = dc.GetCurrentFont();
    gdi::LogFont log = original.Log();
    int height = log.Height() > 0 ? log.Height() : dc.GetTextMetrics().tmHeight;
    // With 2 pixels of air on each side, a cell 80 wide leaves 76 for the text.
    const int room = cell.Width() - 2 * kGridTextAir;
    // Measured as one string, because DrawText below puts it out in one piece; the placeholder
    // above is measured by character instead.
    while (dc.GetTextExtent(text).cx > room && height > 1) {
        log.SetHeight(--height);
        dc.SelectObject(gdi::Font(log));
    }
    dc.DrawText(text, cell, kOneLineCentred);
    dc.SelectObject(original);
}

} // namespace

// Paints from back to front: box, photo or placeholder, text, then the special parts on top.
// Besides painting it refreshes the row and button rects that later clicks are tested against.
void CObjLayerCellItem::Draw(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    ArchiveSession& session = services.Session();
    if (!v.IsRectVisible(m_rect)) {
        return;
    }
    const bool onPaper = v.IsPrinting() || v.IsExporting();
    if (m_parent && m_parent->m_edgeFlag == 0) {
        // A layer with edge flag 0 outlines its cells itself, from their edge masks and after all
        // of them are drawn, so the cell's own box gets no line here.
        m_pen.style = gdi::PS_NULL;
    }
    // The tint that shows where something can be entered appears only on screen and in edit mode.
    // Printed and exported pages stay white.
    m_brush.colour = !onPaper && session.IsEditMode() && m_kind != kCaption ? kInputBackground : kWhite;
    SelectStyle(dc);
    DrawRectangle(dc, m_rect, gdi::kMagenta);

    if (m_photo && !m_photo->IsEmpty()) {
        // Kept in its shape, centred in the cell (a photo stored at the cell's own size fills it).
        const int width = m_photo->GetDisplayWidth();
        const int height = m_photo->GetDisplayHeight();
        m_photo->Draw(dc,
                      FittedKeepingShape(Rect(m_rect.left + 1, m_rect.top, m_rect.right, m_rect.bottom), width, height),
                      Rect(0, 0, width, height));
    } else if (m_id == kPhotoCellId) {
        DrawPhotoPlaceholder(dc, m_rect);
    }

    // The editor lies over the current cell and shows its text, so drawing it here as well would
    // double it. On paper there is no editor, and the text is drawn even for the current cell.
    const bool underEditor = this == v.CurrentCell() && session.IsEditMode() && !onPaper;
    if (!underEditor) {
        Rect textRect = Shrunk(m_rect, 4, 2, 4, 2);
        if (m_kind == kAttachmentList && !v.IsPrinting()) {
            // A header and two files make three rows and take 90 pixels from the text. Printing
            // leaves the grid out, so the text keeps the whole cell there.
            textRect.bottom -= AttachmentGridHeight();
        }
        if (m_id == kOtherCircumstancesId && m_bands.size() >= 2) {
            // The line under the caption is drawn 4 pixels below this band; starting at 6 keeps
            // the text clear of it.
            textRect.top = m_bands[0].bottom + 6;
            textRect.bottom = m_bands[1].top;
        }
        const std::string word = session.HighlightText();
        // The text of a kind 8 cell is left to DrawSpecialParts, where it must end at the file
        // button.
        if (m_kind != kSingleFile) {
            if (m_kind != kCaption && ContainsWord(m_text, word)) {
                DrawTaggedText(dc, textRect.left, textRect.top, textRect.right, textRect.bottom,
                               Highlighted(m_text, word), m_textFormat, 0);
            } else {
                Fitted(dc, m_text, textRect, m_textFormat);
            }
        }
    }
    DrawSpecialParts(services, dc);
    RestoreStyle(dc);
}

// Expects to be called between SelectStyle and RestoreStyle, since most of its texts use the font
// selected there. It relies on the bands from Layout and does without the fixed texts when they
// are missing.
void CObjLayerCellItem::DrawSpecialParts(const FormServices& services, gdi::Dc& dc) {
    ItemView& v = services.View();
    if (m_id == kOtherCircumstancesId && m_bands.size() >= 2) {
        const Rect& caption = m_bands[0];
        gdi::Font old = dc.SelectObject(gdi::Font("宋体", 28));
        dc.DrawText("其他需要说明的情况", caption, gdi::DT_CENTER | gdi::DT_BOTTOM | gdi::DT_SINGLELINE);
        // The large font is for the caption only; the signature text below is drawn in the cell's
        // own.
        dc.SelectObject(old);
        // Centres the line under the caption: in a band 690 wide it starts 200 from the left and
        // ends 200 before the right.
        int left = caption.left + (caption.Width() - kSignatureLineLength) / 2;
        DrawLine(dc, left, caption.bottom + 4, left + kSignatureLineLength, caption.bottom + 4, 0, 1);
        dc.DrawText("本人签章：             年     月     日  ", m_bands[1],
                    gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    } else if ((m_id == kOpinionCellId1 || m_id == kOpinionCellId2) && !m_bands.empty()) {
        const Rect& stamp = m_bands[0];
        // The seal text is centred in the upper half of the stamp area and the date starts at the
        // top of the lower half. In an area 200 high, each gets 100.
        int middle = stamp.top + stamp.Height() / 2;
        dc.DrawText("盖    章     ", Rect(stamp.left, stamp.top, stamp.right, middle),
                    gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        dc.DrawText("年    月    日  ", Rect(stamp.left, middle, stamp.right, stamp.bottom), gdi::DT_RIGHT);
    }
    if (m_kind == kAttachmentList && !v.IsPrinting() && services.Session().HasOwner()) {
        DrawAttachmentGrid(services.Session(), dc);
    }
    if (m_kind == kSingleFile) {
        // HitSingleFile works out the same strip from kFileButtonWidth, so button and click area
        // must change together.
        Rect button(m_rect.right - kFileButtonWidth, m_rect.top + 1, m_rect.right, m_rect.bottom);
        dc.FillSolidRect(button, kFileButton);
        // More than one row means that there is a file besides the header; the coloured strip
        // shows this without opening anything.
        if (m_attachments.size() > 1) {
            dc.FillSolidRect(Rect(button.left + 1, button.top, button.right, button.top + 5), kFileStrip);
        }
        dc.DrawText("..", button, kOneLineCentred);
        Rect textRect = Shrunk(m_rect, 4, 2, 4, 2);
        textRect.right = button.left;
        Fitted(dc, m_text, textRect, m_textFormat);
    }
}

void CObjLayerCellItem::DrawAttachmentGrid(ArchiveSession& session, gdi::Dc& dc) {
    const bool editing = session.IsEditMode();
    const int* widths = editing ? kEditColumns.data() : kViewColumns.data();
    const int columns = editing ? static_cast<int>(kEditColumns.size()) : static_cast<int>(kViewColumns.size());
    // One more than the six columns of edit mode, because column c lies between edges c and c + 1.
    std::array<int, 7> edges{};
    int before = 0;
    for (int c = 0; c < columns; ++c) {
        // Each edge comes from the sum of the percentages before it, so rounding errors do not add
        // up. In a cell 500 wide the second column starts 125 from the left.
        edges[static_cast<std::size_t>(c)] = m_rect.left + TruncToInt(before * 0.01 * m_rect.Width());
        before += widths[c];
    }
    // Set to the cell's side directly, so that what truncation lost goes to the last column and
    // leaves no gap.
    edges[static_cast<std::size_t>(columns)] = m_rect.right;

    const std::string word = session.HighlightText();
    // Without files the grid still shows two rows, the second one as empty boxes. For such a row
    // the pointer below is null.
    const std::size_t rows = std::max<std::size_t>(m_attachments.size(), 2);
    int top = m_rect.bottom - AttachmentGridHeight();
    for (std::size_t r = 0; r < rows; ++r, top += kAttachmentRowHeight) {
        const Rect rowRect(m_rect.left, top, m_rect.right, top + kAttachmentRowHeight);
        AttachmentRow* row = r < m_attachments.size() ? &m_attachments[r] : nullptr;
        if (row) {
            // HitAttachmentList looks these rects up, so drawing must store them whenever the grid
            // moves or changes its rows.
            row->rowRect = rowRect;
        }
        const bool selected = row && static_cast<std::int32_t>(r) == m_selectedAttachment;
        const ColorRef fill = selected ? kSelectedRow : kWhite;
        dc.SetTextColor(selected ? kWhite : 0);
        const std::array<const std::string*, 5> texts = {row ? &row->fileName : nullptr, row ? &row->remark : nullptr,
                                                         row ? &row->creator : nullptr, row ? &row->size : nullptr,
                                                         row ? &row->date : nullptr};
        for (int c = 0; c < columns; ++c) {
            const Rect cell(edges[static_cast<std::size_t>(c)], rowRect.top, edges[static_cast<std::size_t>(c) + 1],
                            rowRect.bottom);
            DrawRectangle(dc, cell, fill);
            // Only edit mode gets as far as this column. It must be left by continue, because
            // texts has five entries and index 5 would lie outside.
            if (c == 5) {
                if (!row) {
                    continue;
                }
                row->buttonRect = cell;
                gdi::COLORREF old = dc.SetTextColor(r == 0 ? kAddColour : kDeleteColour);
                dc.DrawText(r == 0 ? "添加" : "删除", cell, kOneLineCentred);
                dc.SetTextColor(old);
                continue;
            }
            const std::string* text = texts[static_cast<std::size_t>(c)];
            if (!text) {
                continue;
            }
            if (c <= 1) {
                // The header row is never marked, even if the search word occurs in its titles.
                if (r > 0 && ContainsWord(*text, word)) {
                    DrawTaggedText(dc, cell.left, cell.top, cell.right, cell.bottom, Highlighted(*text, word),
                                   gdi::DT_CENTER | gdi::DT_VCENTER, 0);
                } else {
                    // File name and remark may run over several lines. Creator, size and date stay
                    // on one line and shrink instead.
                    Fitted(dc, *text, cell, gdi::DT_CENTER | gdi::DT_VCENTER);
                }
            } else {
                DrawOneLineWhole(dc, *text, cell);
            }
        }
    }
    // The rows switched between black and white text, so the cell's own colour is put back for
    // whatever is drawn next.
    dc.SetTextColor(m_textColor);
}

} // namespace forms
