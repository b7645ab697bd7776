/*
 * Paints a report list row by row and exports it as text. The view calls drawRow, which works out
 * the rectangle spanned by the columns and passes it to DrawItem for the stripes, the image and
 * the cell texts. A right click runs CopyTableToClipboard, which gathers headings, widths and
 * cells, has BuildListTableText form the table and reports the outcome in a message box.
 */
#include "common/widgets/CGridListCtrl.h"

#include "common/widgets/ListTableText.h"
#include "platform/sys/Clipboard.h"
#include "platform/text/Gbk.h"
#include "platform/ui/core/MessageBox.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kCellPadding = 2;
constexpr std::size_t kMaxHeadingText = 255;
// A column with any of these bits gets no text in DrawItem.
constexpr int kImageFormats = ui::LVCFMT_IMAGE | ui::LVCFMT_BITMAP_ON_RIGHT | ui::LVCFMT_COL_HAS_IMAGES;

unsigned DrawFormatOf(int columnFormat) {
    switch (columnFormat & ui::LVCFMT_JUSTIFYMASK) {
    case ui::LVCFMT_RIGHT:
        return gdi::DT_RIGHT;
    case ui::LVCFMT_CENTER:
        return gdi::DT_CENTER;
    default:
        return gdi::DT_LEFT;
    }
}

} // namespace

CGridListCtrl::CGridListCtrl(QWidget* parent) : ui::ListCtrl(parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    SetFixedRowHeight(m_nRowHeight);
}

CGridListCtrl::~CGridListCtrl() = default;

// Keeps the field and the base list in step; writing m_nRowHeight alone would not change the rows
// on screen.
void CGridListCtrl::SetRowHeight(int height) {
    m_nRowHeight = height;
    SetFixedRowHeight(height);
}

void CGridListCtrl::SelectRow(int row) {
    if (SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED)) {
        EnsureVisible(row, true);
    }
}

int CGridListCtrl::GetFirstSelectedRow() const {
    return GetNextSelectedItem(-1);
}

// Cuts by GBK bytes for drawing and for callers; CopyTableToClipboard reads GetItemText itself, so
// copied cells keep their full length.
std::string CGridListCtrl::GetCellText(int row, int column) const {
    return text::CutGbk(GetItemText(row, column), kMaxCellText);
}

void CGridListCtrl::CopyTableToClipboard() {
    std::vector<std::string> headings;
    std::vector<int> widths;
    for (int c = 0; c < GetColumnCount(); ++c) {
        headings.push_back(text::CutGbk(GetColumnHeading(c), kMaxHeadingText));
        // The widths travel with the headings so that hidden columns can be left out of the table.
        widths.push_back(GetColumnWidth(c));
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(GetItemCount()));
    for (int r = 0; r < GetItemCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < GetColumnCount(); ++c) {
            cells.push_back(GetItemText(r, c));
        }
        rows.push_back(std::move(cells));
    }
    const std::string table = BuildListTableText(headings, widths, rows);
    if (!sys::SetClipboardText(table)) {
        ui::MessageBox(kCopyFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    ui::MessageBox(kCopied, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
}

void CGridListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const int columns = GetColumnCount();
    // Without columns, columns - 1 below would ask the header for section -1.
    if (columns == 0) {
        return;
    }
    const int left = header()->sectionViewportPosition(0);
    const int right = header()->sectionViewportPosition(columns - 1) + header()->sectionSize(columns - 1);
    gdi::Dc dc(*painter);
    // QRect::bottom() is the last row of pixels inside, while gdi::Rect takes the edge after it: a
    // row at top 18 and 18 high has bottom 35, passed as 36.
    DrawItem(dc, row, gdi::Rect(left, option.rect.top(), right, option.rect.bottom() + 1));
}

void CGridListCtrl::DrawItem(gdi::Dc& dc, int row, const gdi::Rect& rowRect) const {
    const bool selected = (GetItemState(row, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) != 0;
    if (selected) {
        dc.FillSolidRect(rowRect, kSelectedBack);
        dc.SetTextColor(0xFFFFFF);
    } else {
        dc.FillSolidRect(rowRect, row % 2 == 1 ? kOddBack : kEvenBack);
        dc.SetTextColor(0x000000);
    }
    dc.SetBkMode(gdi::TRANSPARENT);
    // The previous font is put back at the end, since the painter belongs to the view and is not
    // this method's to leave changed.
    const gdi::Font old = dc.SelectObject(gdi::Font::FromQFont(font()));

    int imageRight = header()->sectionViewportPosition(0);
    if (const QImage* image = GetSmallImage(GetItemImage(row))) {
        const int x = header()->sectionViewportPosition(0) + kCellPadding;
        dc.DrawImage({x, rowRect.top, x + image->width(), rowRect.top + image->height()}, *image);
        imageRight = x + image->width();
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int width = header()->sectionSize(c);
        const int format = GetColumnFormat(c);
        if (width <= 0 || (format & kImageFormats) != 0) {
            continue;
        }
        const int x = header()->sectionViewportPosition(c);
        // In column 0 the text starts after the image: with the column at 0 and an image 16 wide,
        // imageRight is 18 and the padding moves the text to 20. The other columns start at their
        // own edge.
        gdi::Rect label(c == 0 ? std::max(x, imageRight) : x, rowRect.top, x + width, rowRect.bottom);
        label.left += kCellPadding;
        label.right -= kCellPadding;
        dc.DrawText(GetCellText(row, c), label,
                    DrawFormatOf(format) | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    }
    dc.SelectObject(old);
}

void CGridListCtrl::mousePressEvent(QMouseEvent* event) {
    // The list handles the press first, so its own reaction to the click comes before the copy and
    // its message box.
    ui::ListCtrl::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        CopyTableToClipboard();
    }
}
