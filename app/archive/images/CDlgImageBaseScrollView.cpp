/*
 * Keeps a scrolling viewport's bars in step with the size of what is shown and translates between
 * bar values and points. A derived view calls SetScrollSizes first; positions and limits are then
 * read straight from the two bars, so no second copy of the scroll position exists. The image
 * operations here do nothing and GetImage answers null until a derived class overrides them.
 */
#include "app/archive/images/CDlgImageBaseScrollView.h"

#include <QScrollBar>
#include <QStyle>

CDlgImageBaseScrollView::CDlgImageBaseScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
}

CDlgImageBaseScrollView::~CDlgImageBaseScrollView() = default;

void CDlgImageBaseScrollView::SetImage(std::unique_ptr<CHImg>) {}

void CDlgImageBaseScrollView::PushHistory() {}

void CDlgImageBaseScrollView::SetImageAndRedraw(std::unique_ptr<CHImg>) {}

CHImg* CDlgImageBaseScrollView::GetImage() {
    return nullptr;
}

void CDlgImageBaseScrollView::SetScrollSizes(int width, int height) {
    m_total = {width, height};
    // Which bars the size needs, each taking room from the other side.
    const QSize room = maximumViewportSize();
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // One bar can force the other. With room 100 by 100, a bar of 15 and content 90 by 120, the
    // height needs the vertical bar; that leaves 85 columns for 90, so the horizontal one is
    // needed too. The ranges become 0 to 5 and 0 to 35.
    bool needH = width > room.width();
    bool needV = height > room.height();
    needV = needV || (needH && height > room.height() - barWidth);
    needH = needH || (needV && width > room.width() - barWidth);
    const int clientW = room.width() - (needV ? barWidth : 0);
    const int clientH = room.height() - (needH ? barWidth : 0);
    horizontalScrollBar()->setRange(0, std::max(0, width - clientW));
    // The page step stays at least 1 even when the window is too small to leave any client room.
    horizontalScrollBar()->setPageStep(std::max(1, clientW));
    verticalScrollBar()->setRange(0, std::max(0, height - clientH));
    verticalScrollBar()->setPageStep(std::max(1, clientH));
}

gdi::Point CDlgImageBaseScrollView::GetScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CDlgImageBaseScrollView::ScrollToPosition(gdi::Point position) {
    horizontalScrollBar()->setValue(position.x);
    verticalScrollBar()->setValue(position.y);
}

gdi::Point CDlgImageBaseScrollView::GetScrollLimit() const {
    return {horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()};
}

gdi::Size CDlgImageBaseScrollView::ClientSize() const {
    return {viewport()->width(), viewport()->height()};
}
