/*
 * Keeps the bar widget on the rectangle that the SplitterLayout base works out: Create, SetBounds
 * and a click on the button all run CalcRects and then MoveToBar. A drag is a state of its own
 * that lasts as long as m_pOutline exists: a press creates the outline and grabs the input, moves
 * shift only m_rcOutline, and a release or Escape runs EndDrag, which gives that rectangle to the
 * base. The bar itself stays put until then. The parent is told last, once the new rectangles are
 * in place.
 */
#include "app/controls/CSplitterBar.h"

#include "common/draw/CFuncImage.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/ControlId.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// The fold bitmaps are drawn with green around their tab.
constexpr gdi::COLORREF kButtonKey = 0x00FF00;

} // namespace

// The drag outline: a halftone pattern over the parent, laid over its other children.
class CSplitterBar::Outline : public QWidget {
public:
    // Mouse events pass through the outline, and with no system background the gaps in its pattern
    // show the panes beneath.
    explicit Outline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(QColor(0, 0, 0, 150), Qt::Dense4Pattern));
    }
};

CSplitterBar::CSplitterBar(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is down and the cursor could not change
    // on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Defined here because unique_ptr needs the complete Outline type to delete it.
CSplitterBar::~CSplitterBar() = default;

bool CSplitterBar::Create(QWidget* parent, int id, const gdi::Rect& bounds, int position, bool vertical) {
    setParent(parent);
    // setParent hides a widget, so the show below is needed even for a bar that was visible
    // before.
    ui::SetControlId(this, id);
    m_rcBounds = bounds;
    m_dPosition = position;
    m_bVertical = vertical;
    CalcRects();
    MoveToBar();
    show();
    return true;
}

void CSplitterBar::SetBounds(int left, int top, int right, int bottom) {
    m_rcBounds = gdi::Rect(left, top, right, bottom);
    CalcRects();
    MoveToBar();
    update();
}

void CSplitterBar::MoveToBar() {
    setGeometry(m_rcBar.left, m_rcBar.top, m_rcBar.Width(), m_rcBar.Height());
}

void CSplitterBar::NotifyParent() {
    if (QWidget* parent = parentWidget()) {
        // sendEvent runs the parent's handler before it returns, so the event can live on the
        // stack, and the pane rectangles must be final before this call.
        QResizeEvent event(parent->size(), parent->size());
        QCoreApplication::sendEvent(parent, &event);
    }
}

void CSplitterBar::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    if (!dc.IsValid()) {
        return;
    }
    const gdi::Rect client(0, 0, width(), height());
    CFuncImage::TileBitmap(dc, gdi::LoadBitmap(kBackgroundBitmap), client);
    if (!m_bVertical) {
        return;
    }
    // The button is centred on the bar's current height, and the mouse handlers test clicks
    // against the range stored here. A bar 400 high gives 200 plus and minus kButtonReach.
    const int middle = client.Height() / 2;
    m_rcButton.top = middle - kButtonReach;
    m_rcButton.bottom = middle + kButtonReach;
    const gdi::Bitmap button = gdi::LoadBitmap(m_bCollapsed ? kCollapsedBitmap : kExpandedBitmap);
    if (!button.IsNull()) {
        dc.DrawBitmapTransparent(m_rcButton.left, m_rcButton.top, button, kButtonKey);
    }
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (m_pOutline) {
        // Each step is the distance since the last event, in screen coordinates: a press at 300
        // and moves to 310 and 315 pass 10 and then 5 to MoveOutline.
        const int axis = AxisOf(event->globalPosition().toPoint());
        m_rcOutline = MoveOutline(m_rcOutline, axis - m_nLastAxis);
        m_nLastAxis = axis;
        m_pOutline->setGeometry(m_rcOutline.left, m_rcOutline.top, m_rcOutline.Width(), m_rcOutline.Height());
        return;
    }
    if (m_bVertical && m_rcButton.PtInRect({p.x(), p.y()})) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(m_bVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
}

void CSplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_pOutline) {
        return;
    }
    const QPoint p = event->position().toPoint();
    if (m_bVertical && m_rcButton.PtInRect({p.x(), p.y()})) {
        m_bCollapsed = !m_bCollapsed;
        CalcRects();
        MoveToBar();
        update();
        NotifyParent();
        return;
    }
    // The outline is a child of the parent, so no drag starts without one.
    if (parentWidget() == nullptr) {
        return;
    }
    setCursor(m_bVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    // The grabs bring in moves and the release from outside the thin bar, and Escape whichever
    // widget has the focus. EndDrag must undo both.
    grabMouse();
    grabKeyboard();
    m_rcOutline = m_rcBar;
    m_nLastAxis = AxisOf(event->globalPosition().toPoint());
    m_pOutline = std::make_unique<Outline>(parentWidget());
    m_pOutline->setGeometry(m_rcOutline.left, m_rcOutline.top, m_rcOutline.Width(), m_rcOutline.Height());
    m_pOutline->show();
    m_pOutline->raise();
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pOutline) {
        EndDrag();
    }
}

void CSplitterBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_pOutline) {
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSplitterBar::EndDrag() {
    // With the outline gone first, a move that arrives from here on counts as hovering, not
    // dragging.
    m_pOutline.reset();
    releaseKeyboard();
    releaseMouse();
    // The qualifier is needed because this class's own EndDrag hides the base's.
    SplitterLayout::EndDrag(m_rcOutline);
    MoveToBar();
    update();
    NotifyParent();
}

int CSplitterBar::AxisOf(const QPoint& global) const {
    return m_bVertical ? global.x() : global.y();
}
