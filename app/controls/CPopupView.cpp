/*
 * Shows the rows of a search box that pass its filter, with a header band when there are several
 * columns. Reload filters the rows into a list of row numbers, and scrolling, painting and clicks
 * then work on positions in that list. A selection is kept twice: as a position here and as the
 * row number in the search box, which must change together. Painting goes through an off-screen
 * buffer, and a click selects a row and lets the search box act on it a moment later.
 */
#include "app/controls/CPopupView.h"

#include "app/controls/CEditSearch.h"
#include "app/controls/CMemDC.h"
#include "forms/text/DrawTaggedText.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kCellPadding = 4;
// Marked cells are drawn from their top by the tagged text, this much lower to sit where a centred line would.
constexpr int kMarkedOffset = 4;
constexpr int kDefaultScrollSize = 10;

unsigned AlignFlags(int align) {
    switch (align) {
    case 1:
        return gdi::DT_CENTER;
    case 2:
        return gdi::DT_RIGHT;
    default:
        return gdi::DT_LEFT;
    }
}

} // namespace

// The header band above the rows, in the view's frame.
class CPopupView::Header : public QWidget {
public:
    // The attribute tells Qt not to erase first, which holds because DrawHeader fills the whole
    // band.
    explicit Header(CPopupView* view) : QWidget(view), m_view(view) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override {
        gdi::Dc dc(this);
        if (dc.IsValid()) {
            m_view->DrawHeader(dc, width());
        }
    }

private:
    // The view is also the Qt parent, so it outlives this pointer.
    CPopupView* m_view;
};

CPopupView::CPopupView(QWidget* parent, CEditSearch* edit) : QAbstractScrollArea(parent), m_pEdit(edit) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0x96, 0x96, 0x96));
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    // Without focus of its own, the list leaves the keyboard with the search box when clicked.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pHeader = new Header(this);
    m_pHeader->hide();
    SetScrollSizesDefault();
}

CPopupView::~CPopupView() = default;

bool CPopupView::HasHeader() const {
    // Hidden columns count too, as only the number of columns is looked at.
    return m_pEdit->m_rows.Columns().size() > 1;
}

// A provisional range for the time before any rows are loaded; UpdateScrollRange replaces it.
void CPopupView::SetScrollSizesDefault() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, kDefaultScrollSize - viewport()->height()));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(1);
    m_bNeedScroll = bar->maximum() > 0;
}

void CPopupView::Reload() {
    const SearchRowSet& rows = m_pEdit->m_rows;
    // Edges and visible rows are refreshed first because the range, the header and the painting
    // below read them. The margin comes before the range, since it takes its height from the
    // viewport.
    m_arrEdges = rows.ColumnEdges();
    rows.Filter(m_pEdit->m_strFilter, m_arrVisible);
    setViewportMargins(0, HasHeader() ? kHeaderHeight : 0, 0, 0);
    UpdateScrollRange();
    m_nSelected = m_arrVisible.empty() ? -1 : 0;
    // The first match becomes current at once; -1 in both places means that nothing matches.
    m_pEdit->m_nCurrentRow = m_arrVisible.empty() ? -1 : m_arrVisible.front();
    verticalScrollBar()->setValue(0);
    viewport()->repaint();
    if (m_pHeader->isVisible()) {
        m_pHeader->repaint();
    }
}

void CPopupView::UpdateScrollRange() {
    const int total = static_cast<int>(m_arrVisible.size()) * kRowHeight;
    const int client = viewport()->height();
    m_bNeedScroll = total > client;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, total - client));
    bar->setPageStep(std::max(1, client));
    bar->setSingleStep(kRowHeight);
    if (HasHeader()) {
        // The band sits in the viewport's top margin, so it stays put while the rows scroll.
        m_pHeader->setGeometry(viewport()->x(), viewport()->y() - kHeaderHeight, viewport()->width(), kHeaderHeight);
        m_pHeader->show();
    } else {
        m_pHeader->hide();
    }
}

int CPopupView::ScrollY() const {
    return verticalScrollBar()->value();
}

// The position must be a valid index into m_arrVisible, as it is used unchecked; both callers test
// it first.
void CPopupView::Select(int position) {
    m_nSelected = position;
    m_pEdit->m_nCurrentRow = m_arrVisible[static_cast<std::size_t>(position)];
    ScrollToShow(position);
    viewport()->repaint();
}

void CPopupView::SelectNext() {
    if (m_nSelected + 1 < static_cast<int>(m_arrVisible.size())) {
        Select(m_nSelected + 1);
    }
}

void CPopupView::SelectPrev() {
    if (m_nSelected > 0) {
        Select(m_nSelected - 1);
    }
}

void CPopupView::ScrollToShow(int position) {
    const int top = position * kRowHeight;
    const int bottom = top + kRowHeight;
    const int client = viewport()->height();
    const int shownTop = ScrollY();
    // A row that shows even partly counts as shown and causes no scrolling.
    if (bottom > shownTop && top < shownTop + client) {
        return;
    }
    // Scrolls just far enough: with five rows in view from the top, position 5 moves the list down
    // by one row height. A row above the view is aligned to the top.
    verticalScrollBar()->setValue(top >= shownTop + client ? bottom - client : top);
}

void CPopupView::paintEvent(QPaintEvent* event) {
    gdi::Dc dc(viewport());
    if (!dc.IsValid()) {
        return;
    }
    const QRect r = event->rect();
    // QRect's right and bottom are the last pixels inside, while this rectangle ends one past
    // them.
    const gdi::Rect clip(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    m_rcClip = clip;
    // The member copy is in list coordinates, whereas the local one stays in viewport coordinates
    // for drawing.
    m_rcClip.OffsetRect(0, ScrollY());
    CMemDC memory(dc);
    DrawRows(memory.Dc(), clip);
}

void CPopupView::DrawRows(gdi::Dc& dc, const gdi::Rect& clip) {
    dc.FillSolidRect(clip, 0xFFFFFF);
    m_style.Select(dc);
    dc.SetBkMode(gdi::TRANSPARENT);
    const SearchRowSet& rows = m_pEdit->m_rows;
    const std::vector<SearchColumn>& columns = rows.Columns();
    const int columnCount = std::max<int>(1, static_cast<int>(columns.size()));
    const int width = viewport()->width();
    const int scroll = ScrollY();
    // Drawing starts at the row cut by the clip's upper edge and stops at the first one below it,
    // so long lists cost no more than the rows in view.
    const int first = std::max(0, (clip.top + scroll) / kRowHeight);
    for (int position = first; position < static_cast<int>(m_arrVisible.size()); ++position) {
        const int top = position * kRowHeight - scroll;
        if (top >= clip.bottom) {
            break;
        }
        const int row = m_arrVisible[static_cast<std::size_t>(position)];
        if (position == m_nSelected) {
            dc.FillSolidRect({0, top, width, top + kRowHeight}, kSelectedBack);
            dc.SetTextColor(0xFFFFFF);
        } else {
            dc.SetTextColor(0x000000);
        }
        for (int c = 0; c < columnCount; ++c) {
            // Without any columns, the rows are drawn as one left-aligned column across the full
            // width.
            const int columnWidth = columns.empty() ? 100 : columns[static_cast<std::size_t>(c)].width;
            if (columnWidth <= 0 || c >= rows.CellCount(row)) {
                continue;
            }
            // Edges are percentages of the width: with edges 30 and 100 on 200 pixels, the first
            // column spans 0 to 60 and the last 60 to 199. The first column's left and the last
            // one's right never read the edges, so the case without columns needs none.
            const int left = (c == 0 ? 0 : m_arrEdges[static_cast<std::size_t>(c - 1)]) * width / 100;
            const int right = c == columnCount - 1 ? width - 1 : m_arrEdges[static_cast<std::size_t>(c)] * width / 100;
            const gdi::Rect cell(left + kCellPadding, top, right - kCellPadding, top + kRowHeight);
            const unsigned align = AlignFlags(columns.empty() ? 0 : columns[static_cast<std::size_t>(c)].align);
            const std::string marked = rows.MarkedCell(row, c, m_pEdit->m_strFilter);
            if (!marked.empty()) {
                // Top and bottom move down together, so the cell keeps its height.
                forms::DrawTaggedText(dc, cell.left, cell.top + kMarkedOffset, cell.right, cell.bottom + kMarkedOffset,
                                      marked, align, 0);
            } else {
                // DT_NOPREFIX makes an ampersand in the data appear as itself instead of
                // underlining the next letter.
                dc.DrawText(rows.Cell(row, c), cell, align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
            }
        }
    }
    m_style.Restore(dc);
}

void CPopupView::DrawHeader(gdi::Dc& dc, int width) {
    dc.FillSolidRect({0, 0, width, kHeaderHeight}, kHeaderBack);
    m_style.Select(dc);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(0x000000);
    const gdi::Pen oldPen = dc.SelectObject(gdi::Pen::Solid(kHeaderLine));
    // With a null brush, Rectangle draws just the border and leaves the band's fill visible.
    const gdi::Brush oldBrush = dc.SelectObject(gdi::Brush::Null());
    const std::vector<SearchColumn>& columns = m_pEdit->m_rows.Columns();
    const int count = static_cast<int>(columns.size());
    for (int c = 0; c < count; ++c) {
        if (columns[static_cast<std::size_t>(c)].width <= 0) {
            continue;
        }
        const int left = (c == 0 ? 0 : m_arrEdges[static_cast<std::size_t>(c - 1)]) * width / 100;
        int right = m_arrEdges[static_cast<std::size_t>(c)] * width / 100;
        const bool last = c == count - 1;
        // When the last column is hidden, the one before it is stretched to the right edge so that
        // the band has no gap.
        const bool beforeHiddenLast = c == count - 2 && columns.back().width <= 0;
        if (last || beforeHiddenLast) {
            right = width;
        }
        // Neighbouring captions share their border line.
        dc.Rectangle(left, 0, std::min(right + 1, width), kHeaderHeight);
        dc.DrawText(columns[static_cast<std::size_t>(c)].caption, gdi::Rect(left, 0, right, kHeaderHeight),
                    gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    }
    // The previous brush and pen go back before the context is handed back to the caller.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    m_style.Restore(dc);
}

void CPopupView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes both the scroll range and the page step, and a new width the header
    // band.
    UpdateScrollRange();
}

void CPopupView::scrollContentsBy(int, int) {
    // Nothing is shifted on screen; the rows are redrawn in full from the new scroll value.
    viewport()->update();
}

void CPopupView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void CPopupView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Adding the scroll offset turns the viewport's y into list coordinates: a click at y = 0
    // after scrolling two row heights hits position 2.
    const int position = (event->position().toPoint().y() + ScrollY()) / kRowHeight;
    if (position >= 0 && position < static_cast<int>(m_arrVisible.size())) {
        m_nSelected = position;
        m_pEdit->m_nCurrentRow = m_arrVisible[static_cast<std::size_t>(position)];
        // Painted immediately, so the chosen row is highlighted during the delay.
        viewport()->repaint();
    }
    // The click is the list's own: it must not reach the dialog as a click on its surface.
    event->accept();
    QPointer<CEditSearch> edit = m_pEdit;
    // The search runs after this handler has returned. The lambda holds only the search box and
    // not the view, so the view may be gone by then, and the timer does not fire once the box is
    // destroyed.
    QTimer::singleShot(kChoiceDelayMs, edit, [edit]() {
        if (edit) {
            edit->DoSearch();
        }
    });
}
