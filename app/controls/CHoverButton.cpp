/*
 * Draws a push button by hand, choosing frame, face and text colours from its state. Enter, move
 * and leave events go to the hover tracker, whose answer paintEvent reads together with Qt's own
 * pressed, enabled and focus states. The button's text goes on top of the face, and the focus
 * rectangle comes last.
 */
#include "app/controls/CHoverButton.h"

#include "app/controls/CBrushSelector.h"
#include "app/controls/CPenSelector.h"
#include "app/controls/DrawHelpers.h"
#include "common/widgets/CBufferDC.h"
#include "platform/gdi/SysColour.h"
#include "platform/ui/Dialog.h"

#include <QEnterEvent>

CHoverButton::CHoverButton(QWidget* parent)
    : QAbstractButton(parent), m_crFace(AdjustColorLightness(gdi::GetSysColor(gdi::COLOR_BTNFACE), 15, 0)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_tracker.Attach(this, CHoverTracker::kRepaint);
}

CHoverButton::~CHoverButton() = default;

bool CHoverButton::IsDialogDefault() const {
    // The nearest dialog up the parent chain decides alone; outer ones are not asked. A button
    // with control id 0 is never the default, even if the dialog's default id is 0 too.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* dialog = dynamic_cast<ui::Dialog*>(w)) {
            return dialog->GetDefID() == ui::ControlId(this) && ui::ControlId(this) != 0;
        }
    }
    return false;
}

void CHoverButton::paintEvent(QPaintEvent*) {
    gdi::Dc target(this);
    const gdi::Rect rect{0, 0, width(), height()};
    CBufferDC dc(target, rect);
    dc.SelectObject(gdi::Font::Stock(gdi::DEFAULT_GUI_FONT));
    dc.FillSolidRect(rect, gdi::GetSysColor(gdi::COLOR_BTNFACE));
    const bool selected = isDown();
    gdi::COLORREF frame;
    gdi::COLORREF face = m_crFace;
    gdi::COLORREF text;
    bool fill = true;
    // The order sets the priority: disabled beats pressed, and pressed beats hover. Focus and
    // dialog default only darken the frame of a button at rest. Frame and text start without a
    // value, so each branch must set both.
    if (!isEnabled()) {
        fill = false;
        frame = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
        text = gdi::GetSysColor(gdi::COLOR_GRAYTEXT);
    } else if (selected || m_tracker.IsHover()) {
        frame = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT);
        if (selected) {
            face = AdjustColorLightness(gdi::GetSysColor(gdi::COLOR_HIGHLIGHT), 50, -50);
            text = 0xF0F0F0;
        } else {
            face = AdjustColorLightness(gdi::GetSysColor(gdi::COLOR_HIGHLIGHT), 80, -66);
            text = 0;
        }
    } else {
        frame = gdi::GetSysColor((hasFocus() || IsDialogDefault()) ? gdi::COLOR_3DDKSHADOW : gdi::COLOR_BTNSHADOW);
        text = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
    }
    {
        // The inner braces end both selectors before the text is drawn. A disabled button passes
        // -1 in place of a face colour.
        CPenSelector pen(dc, frame);
        CBrushSelector brush(dc, fill ? face : static_cast<gdi::COLORREF>(-1));
        dc.Rectangle(rect);
    }
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(text);
    dc.DrawText(this->text().toStdString(), rect, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    if (hasFocus() && m_bDrawFocus) {
        gdi::Rect focus = rect;
        // Two pixels in, the focus rectangle stays clear of the frame.
        focus.DeflateRect(2, 2);
        dc.DrawFocusRect(focus);
    }
}

void CHoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_tracker.OnMouseMove(this);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    m_tracker.OnMouseMove(this);
}

void CHoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_tracker.OnMouseLeave(this);
}
