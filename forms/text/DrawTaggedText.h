#pragma once

#include "platform/gdi/Dc.h"

#include <string_view>

namespace forms {

// Draws a text with inline style pieces (see CTaggedTextRenderer) into the rectangle; returns the largest
// right edge drawn, 0 for an empty text.
int DrawTaggedText(gdi::Dc& dc, int left, int top, int right, int bottom, std::string_view text, unsigned align,
                   double extraSpacing);

} // namespace forms
