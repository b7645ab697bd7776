#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct OrgNode;

// Typed texts in the form the program keeps them, so that a look-up finds them as they are looked for.
namespace persons {

// The length in bytes of the space at the position: ASCII spaces, tabs and line breaks, the no-break,
// en, em, ideographic, zero-width and other Unicode spaces; 0 for none.
std::size_t SpaceAt(std::string_view text, std::size_t i);
// The text without spaces of any kind at either end.
std::string TrimmedOfSpaces(std::string_view text);
// The text without a space of any kind.
std::string WithoutSpaces(std::string_view text);
// A name as it is kept: without the spaces beyond ASCII (a no-break or zero-width space copied from a web page,
// an ideographic space that aligns a name of two characters) and without spaces at either end.
std::string KeptName(std::string_view typed);
// Any other text as it is kept: a space beyond ASCII is a plain space, one of no width is left out; the text
// is otherwise as typed.
std::string KeptText(std::string_view typed);
// A file number or telephone number as it is kept (KeptText), without the one apostrophe before its digits
// that exports write to keep digits as text ("'010…", "＇138…", "‘0012").
std::string KeptNumber(std::string_view typed);
// An identity-card number as the search looks for it: full-width digits and letters as ASCII ones, no
// space of any kind, no apostrophe before it, "x" as "X".
std::string IdCardAsSearched(std::string_view typed);
// Whether a stored identity-card number, taken in the searched form, is the one looked for (given in that
// form). Numbers stored in that form are compared as they stand.
bool IsSameIdCard(std::string_view stored, std::string_view searched);
// A unit's or person's record as typed, in the form it is kept: the name as KeptName, a person's identity-card
// number as the search looks for it and the file number and telephones as KeptNumber, every other text as
// KeptText (a unit's SFZ holds its contact person). The password stays as typed: it is a secret, not a text.
void KeepTypedForms(OrgNode& node);
// The same for one field of a person's or unit's record by its AD01 column ("MC", "SFZ", ...).
std::string KeptField(std::string_view column, std::string_view typed, bool person);

} // namespace persons
