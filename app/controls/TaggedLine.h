#pragma once

#include "platform/gdi/Dc.h"

#include <string>
#include <string_view>

// One line of tagged text (the "<font ...>...</font>" pieces that DrawTaggedText reads) drawn without
// wrapping: lists and headers show one line per line of text, each as tall as its largest characters,
// and a line wider than its room ends in "…" after the last character that fits.
namespace taggedline {

struct Size {
    int width = 0;
    int height = 0;
};

// The width and height of the line in the device context's current font (the plain characters' font).
Size Measure(gdi::Dc& dc, std::string_view markup);

// The line as it fits the width: unchanged when it fits, else its leading characters, their pieces
// closed, and "…". Empty when not even the first character fits.
std::string Elide(gdi::Dc& dc, std::string_view markup, int width);

// The leading characters of the line (pieces count as their characters), open pieces closed.
std::string Prefix(std::string_view markup, int characters);

// Draws the line elided to the room from x to right, its top at y; answers the height it took.
int Draw(gdi::Dc& dc, int x, int y, int right, std::string_view markup);

} // namespace taggedline
