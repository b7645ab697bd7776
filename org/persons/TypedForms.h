#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct OrgNode;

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
// Whether a stored identity-card number, taken in the searched form, is the one looked for (given in that
// form). Numbers stored in that form are compared as they stand.
bool IsSameIdCard(std::string_view stored, std::string_view searched);
// A unit's or person's record as typed, in the form it is kept: the name trimmed of spaces of every kind and a
// person's identity-card number as the search looks for it (a unit's SFZ holds its contact person, kept as typed).
void KeepTypedForms(OrgNode& node);

} // namespace persons
