/*
 * Turns a database value into text, with an optional flag that tells an empty text from none.
 */
#include "common/text/CFuncString.h"

#include "platform/ado/core/Variant.h"

std::string CFuncString::VariantToString(const ado::Variant& value, bool* converted) {
    std::optional<std::string> text = value.ToText();
    if (converted != nullptr) {
        *converted = text.has_value();
    }
    return text ? std::move(*text) : std::string();
}
