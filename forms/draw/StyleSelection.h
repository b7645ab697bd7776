#pragma once

#include "forms/draw/ItemRecords.h"
#include "platform/gdi/Dc.h"

#include <optional>

namespace forms {

// One style put into a device context and taken out again: the brush (or the hollow brush when off),
// the pen (or the null pen when off), the font and the text colour, with transparent text background.
// Keeps what it displaced until Restore; every Select is paired with one Restore on the same context.
class StyleSelection {
public:
    void Select(gdi::Dc& dc, bool brushOn, const LogBrush& brush, bool penOn, const LogPen& pen, const LogFont& font,
                ColorRef textColour);
    void Restore(gdi::Dc& dc);

private:
    // Made only while selected: items are many and most are never drawn.
    std::optional<gdi::Selection> m_displaced;
    ColorRef m_displacedTextColour = 0;
};

} // namespace forms
