/*
 * Paints a combo box by hand and lights it while it is hovered, dropped, or focused inside a
 * docked bar. It can be list-only, with its text painted here, or editable, with a CHoverComboEdit
 * laid over the field. That inner edit passes its mouse events to the combo's tracker and its keys
 * to HandleBarKey, so both parts act as one control. Size changes go through OnSizeChanged, which
 * recomputes the list heights and places the edit again.
 */
#include "app/controls/CHoverComboBox.h"

#include "app/controls/DrawHelpers.h"
#include "platform/gdi/SysColour.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Messages.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QToolBar>

namespace {

constexpr int kTextIndent = 3;

} // namespace

CHoverComboEdit::CHoverComboEdit(CHoverComboBox* combo) : QLineEdit(combo), m_pCombo(combo) {
    // The combo paints the outline around the edit itself. Tracking is needed here too, because
    // moves over a child widget go to the child.
    setFrame(false);
    setMouseTracking(true);
}

void CHoverComboEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The look of an editable combo depends on focus only in a docked bar (see IsHot), so
    // elsewhere no repaint is needed.
    if (CHoverComboBox::IsParentControlBar(m_pCombo)) {
        m_pCombo->update();
    }
}

void CHoverComboEdit::mouseMoveEvent(QMouseEvent* event) {
    m_pCombo->Tracker().OnMouseMove(this);
    QLineEdit::mouseMoveEvent(event);
}

void CHoverComboEdit::leaveEvent(QEvent* event) {
    m_pCombo->Tracker().OnMouseLeave(this);
    QLineEdit::leaveEvent(event);
}

void CHoverComboEdit::keyPressEvent(QKeyEvent* event) {
    // The bar's keys come first; what HandleBarKey declines is ordinary typing.
    if (!m_pCombo->HandleBarKey(event)) {
        QLineEdit::keyPressEvent(event);
    }
}

CHoverComboBox::CHoverComboBox(QWidget* parent) : QComboBox(parent), m_crFrame(gdi::GetSysColor(gdi::COLOR_BTNSHADOW)) {
    setMaxVisibleItems(m_nVisibleItems);
    setMouseTracking(true);
    m_tracker.Attach(this, CHoverTracker::kRepaint);
}

CHoverComboBox::~CHoverComboBox() = default;

bool CHoverComboBox::Create(unsigned style, const gdi::Rect& rect, QWidget* parent, int id) {
    // Qt hides a widget that moves to a new parent, so the caller has to show the combo
    // afterwards.
    setParent(parent);
    setFont(gdi::Font::Stock(gdi::DEFAULT_GUI_FONT).QtFont());
    // Both bits must be compared: in the Windows values CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is
    // 3, so testing bit 2 alone would make list-only combos editable.
    SetEditable((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    ui::SetControlId(this, id);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // A hidden window hears of its size only when shown; the list's size is known from now on.
    OnSizeChanged();
    return true;
}

void CHoverComboBox::SetEditable(bool editable) {
    // m_pEdit doubles as the mode: it is set exactly while the combo is editable.
    if (editable == (m_pEdit != nullptr)) {
        return;
    }
    if (editable) {
        setEditable(true);
        m_pEdit = new CHoverComboEdit(this);
        // Qt drops the edit it made for setEditable and owns this one. It also lays the edit out
        // by its style, so PlaceEdit has to follow.
        setLineEdit(m_pEdit);
        PlaceEdit();
    } else {
        setEditable(false);
        // Qt disposes of the edit when the combo stops being editable, so the pointer must not be
        // kept.
        m_pEdit = nullptr;
    }
}

int CHoverComboBox::GetItemHeight() const {
    return fontMetrics().height() + 2;
}

bool CHoverComboBox::IsHot() const {
    const bool focused = hasFocus() || (m_pEdit != nullptr && m_pEdit->hasFocus());
    return (focused && IsParentControlBar(this)) || m_tracker.IsHover();
}

bool CHoverComboBox::IsParentControlBar(const QWidget* window) {
    // Only the direct parent counts: a toolbar docked in a main window, or a docked dock widget. A
    // combo nested deeper in a bar, or in a floating one, is treated as standing in a dialog.
    const QWidget* parent = window != nullptr ? window->parentWidget() : nullptr;
    if (const auto* bar = qobject_cast<const QToolBar*>(parent)) {
        return qobject_cast<const QMainWindow*>(bar->parentWidget()) != nullptr && !bar->isFloating();
    }
    if (const auto* dock = qobject_cast<const QDockWidget*>(parent)) {
        return !dock->isFloating();
    }
    return false;
}

// Returns true when the key is used up. Enter sends the parent WM_COMMAND with the combo's id.
// Escape closes an open list, or else hands the focus to the main window's central widget, and is
// used up even when there is none.
bool CHoverComboBox::HandleBarKey(QKeyEvent* event) {
    if (!IsParentControlBar(this)) {
        return false;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui::SendMessage(parentWidget(), ui::WM_COMMAND, static_cast<ui::WPARAM>(ui::ControlId(this)), 0);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        if (m_bDropped) {
            hidePopup();
        } else if (auto* frame = qobject_cast<QMainWindow*>(window()); frame && frame->centralWidget()) {
            frame->centralWidget()->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    return false;
}

void CHoverComboBox::showPopup() {
    m_bDropped = true;
    update();
    QComboBox::showPopup();
}

void CHoverComboBox::hidePopup() {
    QComboBox::hidePopup();
    m_bDropped = false;
    update();
}

void CHoverComboBox::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    if (!dc.IsValid()) {
        return;
    }
    const int w = width();
    const int h = height();
    const bool enabled = isEnabled();
    const gdi::COLORREF field = gdi::GetSysColor(enabled ? gdi::COLOR_WINDOW : gdi::COLOR_BTNFACE);
    const gdi::Rect strip(w - kButtonWidth, 0, w, h);

    // The selection field: the chosen item's text, highlighted while a list-only combo has the focus.
    dc.FillSolidRect({0, 0, strip.left, h}, field);
    if (m_pEdit == nullptr) {
        gdi::Rect text(kTextIndent, 0, strip.left - 1, h);
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(gdi::GetSysColor(enabled ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_GRAYTEXT));
        // While the list is open the field loses its highlight.
        if (hasFocus() && !m_bDropped && enabled) {
            dc.FillSolidRect({2, 2, strip.left - 1, h - 2}, gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
            dc.SetTextColor(gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT));
        }
        const gdi::Font old = dc.SelectObject(gdi::Font::FromQFont(font()));
        dc.DrawText(currentText().toStdString(), text,
                    gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
        dc.SelectObject(old);
    }

    unsigned flags = kGlyphArrowDown | kFaceFlat;
    if (!IsParentControlBar(this)) {
        flags |= kFaceEdge;
    }
    if (!enabled) {
        flags |= kFaceDisabled;
    }
    if (IsHot()) {
        flags |= kFaceHot;
    }
    // An open list lights the button wherever the pointer is.
    if (m_bDropped) {
        flags |= kFaceHot | kFacePressed;
    }
    DrawThemedFrame({flags, strip}, dc);

    // The outlines run through the last pixel column and row of their rectangles, not past them.
    const bool lit = IsHot() || m_bDropped;
    DrawRectEdges(dc, 0, 0, w - 1, h - 1, lit ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHT) : m_crFrame, 1, kEdgeAll);
    // Drawn after the button, so the field-coloured ring and line lie over its left edge.
    DrawRectEdges(dc, 1, 1, strip.left - 1, h - 2, field, 1, kEdgeAll);
    DrawLine(dc, strip.left, 1, strip.left, h - 1, field, 1);
}

void CHoverComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    // The base class lays out the edit by its own rules, so this must come after it.
    OnSizeChanged();
}

void CHoverComboBox::OnSizeChanged() {
    if (m_nPendingHeight == -1) {
        if (m_nSelectionHeight == -1) {
            m_nSelectionHeight = GetItemHeight() + kFieldInset - 2;
        }
        m_nPendingHeight = height();
        // Uses the selection height left by the previous size, or the estimate above on the first
        // run; the next line then stores the one for this size.
        m_nDroppedHeight = GetItemHeight() * m_nVisibleItems + m_nVisibleItems * kBorderHeight + m_nSelectionHeight;
        m_nSelectionHeight = m_nPendingHeight - kFieldInset;
        m_nPendingHeight = -1;
    }
    PlaceEdit();
    ClearEditSelection();
}

void CHoverComboBox::moveEvent(QMoveEvent* event) {
    QComboBox::moveEvent(event);
    ClearEditSelection();
}

void CHoverComboBox::PlaceEdit() {
    if (m_pEdit != nullptr) {
        // Leaves two pixels free above and below for the outlines: a height of 22 gives an edit of
        // 18. A combo too small for that gets 0, not a negative size.
        m_pEdit->setGeometry(kTextIndent, 2, std::max(0, width() - kButtonWidth - kTextIndent - 2),
                             std::max(0, height() - 4));
    }
}

void CHoverComboBox::ClearEditSelection() {
    // A focused edit keeps its selection, which the user may be working with.
    if (m_pEdit != nullptr && !m_pEdit->hasFocus()) {
        m_pEdit->deselect();
    }
}

void CHoverComboBox::mouseMoveEvent(QMouseEvent* event) {
    m_tracker.OnMouseMove(this);
    QComboBox::mouseMoveEvent(event);
}

void CHoverComboBox::leaveEvent(QEvent* event) {
    m_tracker.OnMouseLeave(this);
    QComboBox::leaveEvent(event);
}

void CHoverComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Both the field's highlight and IsHot read the focus.
    update();
}

void CHoverComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    update();
}

void CHoverComboBox::keyPressEvent(QKeyEvent* event) {
    if (!HandleBarKey(event)) {
        QComboBox::keyPressEvent(event);
    }
}
