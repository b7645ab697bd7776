#pragma once

#include "platform/gdi/Dc.h"

// Selects a solid one-pixel pen of a colour for the rest of a scope and puts the previous pen back.
class CPenSelector {
public:
    CPenSelector(gdi::Dc& dc, gdi::COLORREF colour) : m_dc(dc), m_old(dc.SelectObject(gdi::Pen::Solid(colour))) {}
    ~CPenSelector() { m_dc.SelectObject(m_old); }
    CPenSelector(const CPenSelector&) = delete;
    CPenSelector& operator=(const CPenSelector&) = delete;

    void SetColor(gdi::COLORREF colour) { m_dc.SelectObject(gdi::Pen::Solid(colour)); }

private:
    gdi::Dc& m_dc;
    gdi::Pen m_old;
};
