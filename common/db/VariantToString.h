#pragma once

#include "platform/ado/Variant.h"

#include <string>

// A database value as text: null gives the empty text, a text value itself, any other value the
// desktop's conversion (numbers in their plain form, dates "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss").
// A value that has no text form (bytes) gives the empty text and false in *converted; the database
// callers report that as a failure.
std::string VariantToString(const ado::Variant& value, bool* converted = nullptr);
