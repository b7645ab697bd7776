#pragma once

#include "platform/gdi/Dc.h"

// Selects a solid brush of a colour (-1: the hollow brush) for the rest of a scope and puts the previous
// brush back.
class CBrushSelector {
public:
    CBrushSelector(gdi::Dc& dc, gdi::COLORREF colour) : m_dc(dc), m_old(dc.SelectObject(Make(colour))) {}
    ~CBrushSelector() { m_dc.SelectObject(m_old); }
    CBrushSelector(const CBrushSelector&) = delete;
    CBrushSelector& operator=(const CBrushSelector&) = delete;

    void SetColor(gdi::COLORREF colour) { m_dc.SelectObject(Make(colour)); }

private:
    static gdi::Brush Make(gdi::COLORREF colour) {
        return colour == static_cast<gdi::COLORREF>(-1) ? gdi::Brush::Null() : gdi::Brush::Solid(colour);
    }
    gdi::Dc& m_dc;
    gdi::Brush m_old;
};
