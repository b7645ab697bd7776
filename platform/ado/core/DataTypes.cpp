/*
 * Sorts the data-type codes into integer, float, date, text and binary families, and uses them to
 * fit a value to a column. ConvertForColumn tests the families in turn and runs the matching
 * Variant conversion; a conversion that gives nothing falls through to one shared raise at the
 * end. A code of no family lets the value through unchanged.
 */
#include "platform/ado/core/DataTypes.h"

namespace ado {

bool IsIntegerType(int type) {
    return type == adSmallInt || type == adInteger || type == adTinyInt || type == adBigInt || type == adBoolean ||
           type == 17 /* unsigned tiny */ || type == 18 || type == 19 || type == 21;
}

bool IsFloatType(int type) {
    return type == adSingle || type == adDouble || type == adCurrency || type == adNumeric || type == adVarNumeric ||
           type == 14 /* decimal */;
}

bool IsDateType(int type) {
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

bool IsTextType(int type) {
    return type == adChar || type == adWChar || type == adVarChar || type == adLongVarChar || type == adVarWChar ||
           type == adLongVarWChar || type == 8 /* BSTR */;
}

bool IsBinaryType(int type) {
    return type == adBinary || type == adVarBinary || type == adLongVarBinary;
}

Variant ConvertForColumn(const Variant& value, int type) {
    if (value.IsNull()) {
        return value;
    }
    if (IsIntegerType(type)) {
        if (auto v = value.ToInteger()) {
            return Variant(static_cast<long long>(*v));
        }
    } else if (IsFloatType(type)) {
        if (auto v = value.ToDouble()) {
            return Variant(*v);
        }
    } else if (IsDateType(type)) {
        if (auto v = value.ToDate()) {
            return Variant(*v);
        }
    } else if (IsTextType(type)) {
        if (auto v = value.ToText()) {
            return Variant(std::move(*v));
        }
    } else if (IsBinaryType(type)) {
        // Bytes are not converted: a text meant for a binary column raises, even an empty one.
        if (value.GetKind() == Variant::Kind::Bytes) {
            return value;
        }
    } else {
        return value;
    }
    RaiseCode(kErrMultiStep);
}

Variant ValueOfText(const std::string& text, int type) {
    // Only text columns can hold an empty text. Other texts stay texts here, so "12" for an
    // integer column is not yet a number.
    if (text.empty() && !IsTextType(type)) {
        return {};
    }
    return Variant(text);
}

} // namespace ado
