#pragma once

#include <string>
#include <string_view>

// A new identifier text: a random GUID as 36 upper-case hexadecimal characters in the groups
// 8-4-4-4-12 joined by "-", without braces; the form of record ids, stored-file ids and cell ids.
std::string NewGuidString();

// A new short identifier text of 16 upper-case hexadecimal characters.
std::string NewShortIdString();

// The leading decimal integer of a text (blanks skipped, optional sign); 0 when none starts it.
int ParseIntText(std::string_view text);
