/*
 * Paints a combo box whole and lays a flat, raised or pressed frame over it. Mouse moves and entry
 * start a short timer whose ticks compare pointer, focus and left button with what was last shown,
 * and ask for a repaint through ShowState. The focus, press and release handlers call ShowState
 * directly. Drawing itself happens in paintEvent, which may replace the stored state by what
 * pointer and focus say at that moment.
 */
#include "app/controls/CFlatComboBox.h"

#include "app/controls/CPenSelector.h"
#include "app/controls/DrawHelpers.h"
#include "platform/gdi/SysColour.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimerEvent>

namespace {

// SM_CXHTHUMB of the screens the dialogs are drawn for.
constexpr int kThumbWidth = 16;
constexpr int kTextIndent = 3;

} // namespace

CFlatComboBox::CFlatComboBox(QWidget* parent) : QComboBox(parent), m_cxButton(kThumbWidth) {
    // Without tracking, Qt reports moves only while a button is held, and moving inside the combo
    // could not restart the timer.
    setMouseTracking(true);
    ReadColours();
}

CFlatComboBox::~CFlatComboBox() = default;

void CFlatComboBox::ReadColours() {
    m_clrBtnHilite = gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT);
    m_clrBtnShadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
    m_clrBtnFace = gdi::GetSysColor(gdi::COLOR_BTNFACE);
}

bool CFlatComboBox::PointInRect() const {
    // Asks for the cursor's present place, because timer ticks and paints bring no mouse position
    // with them.
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void CFlatComboBox::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    if (!dc.IsValid()) {
        return;
    }
    PaintDefault(dc);
    if (!m_bFlatLook) {
        return;
    }
    // A press stands until another handler replaces it. The other two states are worked out afresh
    // here, so the kNormal set by a release is drawn as kRaised if the pointer is still inside.
    if (m_nFrameState == kPressed) {
        DrawCombo(dc, kPressed, m_clrBtnShadow, m_clrBtnHilite);
    } else if (PointInRect() || m_bHasFocus) {
        DrawCombo(dc, kRaised, m_clrBtnShadow, m_clrBtnHilite);
        m_nFrameState = kRaised;
    } else {
        DrawCombo(dc, kNormal, m_clrBtnFace, m_clrBtnFace);
        m_nFrameState = kNormal;
    }
}

// The combo as the system draws it: a sunken field with the chosen text and a push button with an arrow.
void CFlatComboBox::PaintDefault(gdi::Dc& dc) {
    const int w = width();
    const int h = height();
    const bool enabled = isEnabled();
    dc.FillSolidRect({0, 0, w, h}, m_clrBtnFace);
    dc.Draw3dRect({0, 0, w, h}, m_clrBtnShadow, m_clrBtnHilite);
    dc.Draw3dRect({1, 1, w - 1, h - 1}, gdi::GetSysColor(gdi::COLOR_3DDKSHADOW), gdi::GetSysColor(gdi::COLOR_3DLIGHT));
    const gdi::Rect field(2, 2, w - 2 - m_cxButton, h - 2);
    dc.FillSolidRect(field, gdi::GetSysColor(enabled ? gdi::COLOR_WINDOW : gdi::COLOR_BTNFACE));
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(gdi::GetSysColor(enabled ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_GRAYTEXT));
    const gdi::Font old = dc.SelectObject(gdi::Font::FromQFont(font()));
    dc.DrawText(currentText().toStdString(), gdi::Rect(field.left + kTextIndent, field.top, field.right, field.bottom),
                gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    dc.SelectObject(old);
    // In a combo of 100 by 24 with a 16-pixel button, the field spans x 2 to 82 and the button 82
    // to 98, which leaves two pixels for the frame. The arrow is placed at x 90, y 14.
    const gdi::Rect button(w - 2 - m_cxButton, 2, w - 2, h - 2);
    dc.FillSolidRect(button, m_clrBtnFace);
    CPenSelector pen(dc, gdi::GetSysColor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT));
    DrawArrow(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2 + 2, 4, true);
}

// Works from the outside in: outer edge, inner ring, then two face-coloured rings that wipe out
// the button's border. A disabled combo stops there, so its button shows no state.
void CFlatComboBox::DrawCombo(gdi::Dc& dc, int state, gdi::COLORREF topLeft, gdi::COLORREF bottomRight) {
    gdi::Rect r(0, 0, width(), height());
    dc.Draw3dRect(r, topLeft, bottomRight);
    r.DeflateRect(1, 1);
    const bool enabled = isEnabled();
    dc.Draw3dRect(r, enabled ? m_clrBtnFace : m_clrBtnHilite, enabled ? m_clrBtnFace : m_clrBtnHilite);
    gdi::Rect button(r.right - m_cxButton, r.top, r.right, r.bottom);
    dc.Draw3dRect(button, m_clrBtnFace, m_clrBtnFace);
    button.DeflateRect(1, 1);
    dc.Draw3dRect(button, m_clrBtnFace, m_clrBtnFace);
    if (!enabled) {
        return;
    }
    // In the 100 by 24 combo the button is now (84, 2) to (98, 22); this makes it (84, 1) to (98,
    // 23). At rest a second outline starts at x 83, and a press shifts the button by one pixel
    // each way.
    button.InflateRect(0, 1);
    switch (state) {
    case kNormal:
        dc.Draw3dRect(button, m_clrBtnHilite, m_clrBtnHilite);
        button.left -= 1;
        dc.Draw3dRect(button, m_clrBtnHilite, m_clrBtnHilite);
        break;
    case kRaised:
        dc.Draw3dRect(button, m_clrBtnHilite, m_clrBtnShadow);
        break;
    case kPressed:
        button.OffsetRect(1, 1);
        dc.Draw3dRect(button, m_clrBtnShadow, m_clrBtnHilite);
        break;
    default:
        break;
    }
}

// Stores the state for the paint that update() schedules; nothing is drawn yet.
void CFlatComboBox::ShowState(int state) {
    m_nFrameState = state;
    update();
}

void CFlatComboBox::StartTracking() {
    if (!m_bFlatLook) {
        return;
    }
    // Starting a running timer begins its interval again, so quick moves could hold the ticks
    // back. The direct call checks at once.
    m_timer.start(kTimerMs, this);
    OnTimerTick();
}

void CFlatComboBox::OnTimerTick() {
    // A press needs no following: the timer stops, and the next move or entry after the release
    // starts it again.
    if (m_bLBtnDown) {
        m_timer.stop();
        if (m_bPainted) {
            ShowState(kPressed);
        }
        return;
    }
    if (PointInRect() || m_bHasFocus) {
        // m_bPainted keeps the repeated ticks from asking for a repaint each time. The timer runs
        // on, since a later tick is what notices that the pointer has left.
        if (!m_bPainted) {
            m_bPainted = true;
            ShowState(kRaised);
        }
        return;
    }
    m_timer.stop();
    if (m_bPainted) {
        m_bPainted = false;
        ShowState(kNormal);
    }
}

void CFlatComboBox::mouseMoveEvent(QMouseEvent* event) {
    StartTracking();
    QComboBox::mouseMoveEvent(event);
}

void CFlatComboBox::enterEvent(QEnterEvent* event) {
    StartTracking();
    QComboBox::enterEvent(event);
}

void CFlatComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bLBtnDown = true;
        if (m_bFlatLook) {
            // Marks the frame as lit even if no tick came before the press, so a tick during the
            // press keeps it sunk and a later one outside can flatten it.
            m_bPainted = true;
            ShowState(kPressed);
        }
    }
    QComboBox::mousePressEvent(event);
}

void CFlatComboBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_bLBtnDown) {
        m_bLBtnDown = false;
        ShowState(kNormal);
    }
    QComboBox::mouseReleaseEvent(event);
}

void CFlatComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The list took the button's release; the press ends with it.
    if (m_bLBtnDown) {
        m_bLBtnDown = false;
        ShowState(kNormal);
    }
}

void CFlatComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    m_bHasFocus = true;
    if (m_bFlatLook) {
        ShowState(kRaised);
    }
}

void CFlatComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    m_bHasFocus = false;
    if (m_bFlatLook) {
        // With the pointer still inside, paintEvent draws the frame raised all the same.
        ShowState(kNormal);
    }
}

void CFlatComboBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        OnTimerTick();
        return;
    }
    QComboBox::timerEvent(event);
}

void CFlatComboBox::changeEvent(QEvent* event) {
    // The paint code uses the stored colours, so a new palette or style must refresh them.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        ReadColours();
    }
    QComboBox::changeEvent(event);
}
