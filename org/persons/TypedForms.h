#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Typed texts in the form the program keeps them, so that a look-up finds them as they are looked for.
namespace persons {

// The length in bytes of the space at the position: ASCII spaces, tabs and line breaks, the no-break,
// ideographic and other Unicode spaces; 0 for none.
std::size_t SpaceAt(std::string_view text, std::size_t i);
// The text without spaces of any kind at either end.
std::string TrimmedOfSpaces(std::string_view text);
// The text without a space of any kind.
std::string WithoutSpaces(std::string_view text);
// An identity-card number as the search looks for it: full-width digits and letters as ASCII ones, no
// space of any kind, "x" as "X".
std::string IdCardAsSearched(std::string_view typed);

} // namespace persons
