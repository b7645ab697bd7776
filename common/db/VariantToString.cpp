/*
 * Passes on the value's own text conversion, replacing a missing result with the empty string.
 */
#include "common/db/VariantToString.h"

std::string VariantToString(const ado::Variant& value, bool* converted) {
    std::optional<std::string> text = value.ToText();
    if (converted != nullptr) {
        *converted = text.has_value();
    }
    return text ? std::move(*text) : std::string();
}
