#pragma once

#include "platform/ado/core/Error.h"
#include "platform/ado/core/Variant.h"

namespace ado {

// Families of the field data-type codes.
bool IsIntegerType(int type);
bool IsFloatType(int type);
bool IsDateType(int type);
bool IsTextType(int type);
bool IsBinaryType(int type);

// Converts a value into what a column of the type holds, as the database would on assignment: text
// into numbers and dates is read, numbers and dates into text are formatted. A value the column cannot
// take raises kErrMultiStep. Null passes unchanged.
Variant ConvertForColumn(const Variant& value, int type);

// The value a text stands for in a column of the type when a row is written from texts: an empty date or
// number (a record without its date) is no value, not a text the column cannot take.
Variant ValueOfText(const std::string& text, int type);

} // namespace ado
