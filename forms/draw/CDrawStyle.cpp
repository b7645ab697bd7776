/*
 * Hands the style's public fields to its StyleSelection, which keeps what was displaced between
 * Select and Restore.
 */
#include "forms/draw/CDrawStyle.h"

namespace forms {

CDrawStyle::CDrawStyle() : m_font(DefaultItemFont(14)) {}

void CDrawStyle::Select(gdi::Dc& dc) {
    m_selection.Select(dc, m_brushOn != 0, m_brush, m_penOn != 0, m_pen, m_font, m_textColor);
}

void CDrawStyle::Restore(gdi::Dc& dc) {
    m_selection.Restore(dc);
}

} // namespace forms
