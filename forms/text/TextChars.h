#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text as the renderers walk it: one entry per character (a GBK character of two bytes is one character),
// with the two characters backslash and "n" turned into a line break and carriage returns dropped.
namespace forms {

std::string WithLineBreaks(std::string_view text);
std::vector<std::string> SplitCharacters(std::string_view utf8);

} // namespace forms
