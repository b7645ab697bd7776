#include "archive/window/ZoomText.h"

#include <cstdlib>
#include <string>

namespace archive {

double ZoomFromText(std::string_view text) {
    // Read as the C library reads a number: leading blanks, then as many digits as form a number.
    const std::string copy(text);
    const double zoom = std::atof(copy.c_str()) * 0.01;
    return zoom > 0 ? zoom : 1.0;
}

std::string ZoomPercentText(double zoom) {
    return std::to_string(static_cast<int>(zoom * 100)) + "%";
}

} // namespace archive
