/*
 * Lets a scope change a device context: the constructor goes through the same two methods that
 * callers may use later, and the destructor undoes the result.
 */
#include "app/controls/CDCStateGuard.h"

CDCStateGuard::CDCStateGuard(gdi::Dc& dc, int stockObject, gdi::COLORREF textColour) : m_dc(dc) {
    SelectStockObject(stockObject);
    if (textColour != gdi::CLR_AUTOMATIC) {
        SetTextColor(textColour);
    }
}

CDCStateGuard::~CDCStateGuard() {
    if (m_selected) {
        m_dc.SetSelection(m_previous);
    }
    if (m_oldText != static_cast<gdi::COLORREF>(-1)) {
        m_dc.SetTextColor(m_oldText);
    }
}

void CDCStateGuard::SelectStockObject(int stockObject) {
    // Going back first keeps m_previous the selection from before the guard, however many objects
    // follow.
    if (m_selected) {
        m_dc.SetSelection(m_previous);
    }
    m_previous = m_dc.GetSelection();
    m_selected = true;
    if (stockObject >= gdi::WHITE_BRUSH && stockObject <= gdi::NULL_BRUSH) {
        m_dc.SelectObject(gdi::Brush::Stock(stockObject));
    } else if (stockObject >= gdi::WHITE_PEN && stockObject <= gdi::NULL_PEN) {
        m_dc.SelectObject(gdi::Pen::Stock(stockObject));
    } else {
        m_dc.SelectObject(gdi::Font::Stock(stockObject));
    }
}

void CDCStateGuard::SetTextColor(gdi::COLORREF colour) {
    const gdi::COLORREF old = m_dc.SetTextColor(colour);
    // -1 means nothing saved yet; a second call must not save the guard's own colour.
    if (m_oldText == static_cast<gdi::COLORREF>(-1)) {
        m_oldText = old;
    }
}
