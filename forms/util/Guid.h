#pragma once

#include <string>

// Local stand-in until the shared utility library's GUID text lands in common/: a new random GUID as 36
// upper-case characters "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", no braces.
namespace forms {

std::string NewGuidString();

} // namespace forms
