/*
 * Draws the header and numbered links and turns mouse positions into commands. Each paint runs
 * OnDraw, which stores every row's rectangle in its item; HitTest reads those rectangles, so
 * hovering and clicking follow the last painted layout. The mouse handlers keep m_nHot, the index
 * of the highlighted row, and repaint at once when it may have changed. A click passes the link's
 * command to the target if the enabled rule allows it.
 */
#include "app/tasks/CDlgMenuView.h"

#include "app/controls/DrawHelpers.h"
#include "app/tasks/RedrawViewNow.h"
#include "common/draw/CFuncImage.h"
#include "forms/draw/CDrawStyle.h"
#include "forms/text/DrawTaggedText.h"
#include "platform/gdi/MemoryDc.h"
#include "platform/gdi/ResourceModule.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kHeaderBand = 245;
constexpr gdi::COLORREF kHeaderEdge = gdi::RGB(210, 210, 210);
constexpr gdi::COLORREF kPanelColour = gdi::RGB(253, 253, 253);
constexpr int kTextLeft = 35;
constexpr int kPictureLeft = 11;
constexpr unsigned kVCentre = 4; // alignment bit of the tagged-text renderer

} // namespace

CDlgMenuView::CDlgMenuView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt then clears nothing before a paint, so OnDraw has to fill the whole client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDlgMenuView::~CDlgMenuView() = default;

void CDlgMenuView::AddItem(int command, int picture, std::string text) {
    m_items.push_back({command, picture, std::move(text), {}});
}

void CDlgMenuView::RemoveAllItems() {
    m_items.clear();
    // The hot index points into m_items and would name another link once the list is filled again.
    m_nHot = -1;
}

// Without a rule every link counts as enabled.
bool CDlgMenuView::IsItemEnabled(const LinkItem& item) const {
    return !m_enabled || m_enabled(item.command);
}

// The header takes rows 0 to 22 and the gap 4 more, so link 1 spans 26 to 48 and link 2 spans 48
// to 70.
void CDlgMenuView::OnDraw(gdi::Dc& dc) {
    const gdi::Rect client{0, 0, width(), height()};
    dc.FillSolidRect(client, gdi::RGB(255, 255, 255));
    dc.FillSolidRect(client, kPanelColour);
    dc.SetBkMode(gdi::TRANSPARENT);

    forms::CDrawStyle style;
    style.m_font.SetHeight(12);
    style.Select(dc);
    int top = client.top;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        LinkItem& item = m_items[i];
        item.rect = {client.left, top, client.right, top + kRowHeight};
        const gdi::Rect& r = item.rect;
        if (i == 0) {
            CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kHeaderBand), r);
            DrawRectEdges(dc, r.left, r.top, r.right, r.bottom, kHeaderEdge, 1, kEdgeAll);
            forms::DrawTaggedText(dc, r.left + 11, r.top, r.right, r.bottom, "<font bold='1'>" + item.text + "</font>",
                                  kVCentre, 0);
            top += kRowHeight + kHeaderGap;
            continue;
        }
        const bool enabled = IsItemEnabled(item);
        if (item.picture != 0) {
            const int x = r.left + kPictureLeft;
            const int y = r.top + 2;
            if (enabled) {
                CFuncImage::DrawBitmapMasked(dc, item.picture, x, y);
            } else {
                CFuncImage::DrawBitmapGrayed(dc, item.picture, {x, y, x + 16, y + 16});
            }
        }
        // The header is item 0, so the index is also the link's number: the first link reads "1."
        // and its text.
        const std::string label = std::to_string(i) + "." + item.text;
        if (!enabled) {
            gdi::Rect moved{r.left + kTextLeft, r.top, r.right, r.bottom};
            // This text format has no vertical centring, so the offset lowers it by hand: in the
            // row from 26 the text starts at 31.
            moved.OffsetRect(1, 5);
            CFuncImage::DrawEmbossedText(dc, moved, label, gdi::DT_LEFT | gdi::DT_SINGLELINE);
        } else if (static_cast<int>(i) == m_nHot) {
            forms::DrawTaggedText(dc, r.left + kTextLeft, r.top, r.right, r.bottom,
                                  "<font color='ff6600' bold='1'>" + label + "</font>", kVCentre, 0);
        } else {
            forms::DrawTaggedText(dc, r.left + kTextLeft, r.top, r.right, r.bottom, label, kVCentre, 0);
        }
        top += kRowHeight;
    }
    style.Restore(dc);
}

// Starts at 1 to leave the header out. Disabled links are hit too; the callers decide what that
// means.
int CDlgMenuView::HitTest(QPoint point) const {
    for (std::size_t i = 1; i < m_items.size(); ++i) {
        if (m_items[i].rect.PtInRect({point.x(), point.y()})) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The buffer is at least 1 x 1, even when the widget has no width or height.
void CDlgMenuView::paintEvent(QPaintEvent*) {
    // Off-screen first, then one copy, so hovering does not flicker.
    gdi::MemoryDc memory(std::max(1, width()), std::max(1, height()));
    OnDraw(memory);
    QPainter painter(this);
    painter.drawImage(0, 0, memory.Image());
}

void CDlgMenuView::mouseMoveEvent(QMouseEvent* event) {
    m_bTracking = true;
    m_nHot = HitTest(event->position().toPoint());
    setCursor(m_nHot >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    RedrawViewNow(this);
    QWidget::mouseMoveEvent(event);
}

void CDlgMenuView::leaveEvent(QEvent* event) {
    m_nHot = -1;
    m_bTracking = false;
    setCursor(Qt::ArrowCursor);
    RedrawViewNow(this);
    QWidget::leaveEvent(event);
}

void CDlgMenuView::mousePressEvent(QMouseEvent* event) {
    // Any other button counts as a miss, so it sends nothing.
    const int hit = event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : -1;
    if (hit >= 0) {
        setCursor(Qt::PointingHandCursor);
        const LinkItem& item = m_items[static_cast<std::size_t>(hit)];
        if (IsItemEnabled(item) && m_target) {
            // The item is not read after this call, so the target may empty and refill the list.
            m_target(item.command);
        }
    }
    QWidget::mousePressEvent(event);
}
