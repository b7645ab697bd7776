#pragma once

#include "platform/gdi/Dc.h"

// Selects a stock object and optionally a text colour for the rest of a scope; puts back the object it
// displaced and, when it changed it, the text colour.
class CDCStateGuard {
public:
    CDCStateGuard(gdi::Dc& dc, int stockObject, gdi::COLORREF textColour = gdi::CLR_AUTOMATIC);
    ~CDCStateGuard();
    CDCStateGuard(const CDCStateGuard&) = delete;
    CDCStateGuard& operator=(const CDCStateGuard&) = delete;

    // Undoes the current selection first, then selects the stock object.
    void SelectStockObject(int stockObject);
    // The colour it replaces is remembered only the first time.
    void SetTextColor(gdi::COLORREF colour);

private:
    gdi::Dc& m_dc;
    gdi::Selection m_previous;
    bool m_selected = false;
    gdi::COLORREF m_oldText = static_cast<gdi::COLORREF>(-1);
};
