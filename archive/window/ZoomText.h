#pragma once

#include <string>
#include <string_view>

// The zoom box of the archive window: a typed or chosen percentage and the fitted zoom written back.
namespace archive {

// The zoom factor of a percentage text ("150", "80%"): the number times 0.01, or 1.0 when that is 0 or
// less or the text holds no number.
double ZoomFromText(std::string_view text);
// A zoom factor as a whole percentage followed by "%".
std::string ZoomPercentText(double zoom);

} // namespace archive
