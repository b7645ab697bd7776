#pragma once

#include "platform/gdi/Dc.h"

#include <string_view>

namespace forms {

// Draws a plain multi-line text into the rectangle with the DrawText alignment bits (DT_CENTER, DT_RIGHT,
// DT_VCENTER, DT_BOTTOM; 0x200 sets it vertically), stepping lines by (1 + extra spacing) line heights and
// shrinking the current font until the lines fit. With the ellipsis flag, a top-aligned text that does not
// fit ends its last visible line in "...". The font selected before the call is selected again.
void DrawFittedText(gdi::Dc& dc, std::string_view text, int left, int top, int right, int bottom, unsigned format,
                    double extraSpacing, bool ellipsis);

} // namespace forms
