/*
 * Swaps a style into a device context and back. m_displaced holds the earlier selection and also
 * marks that a Select is open; Restore without one does nothing.
 */
#include "forms/draw/StyleSelection.h"

namespace forms {

void StyleSelection::Select(gdi::Dc& dc, bool brushOn, const LogBrush& brush, bool penOn, const LogPen& pen,
                            const LogFont& font, ColorRef textColour) {
    // Must come before the first SelectObject, or Restore would bring back this style's own brush.
    m_displaced = dc.GetSelection();
    dc.SelectObject(brushOn ? gdi::Brush(brush) : gdi::Brush::Stock(gdi::NULL_BRUSH));
    dc.SelectObject(penOn ? gdi::Pen(pen) : gdi::Pen::Null());
    dc.SelectObject(gdi::Font(font));
    m_displacedTextColour = dc.SetTextColor(textColour);
    dc.SetBkMode(gdi::TRANSPARENT);
}

void StyleSelection::Restore(gdi::Dc& dc) {
    if (!m_displaced) {
        return;
    }
    dc.SetSelection(*m_displaced);
    dc.SetTextColor(m_displacedTextColour);
    m_displaced.reset();
}

} // namespace forms
