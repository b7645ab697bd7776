#pragma once

#include <string>

// printf-style formatting in the C locale, so that numbers always take "." as decimal point whatever
// locale the program runs in.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
