/*
 * Converts a database value between its kinds and compares values. Each conversion switches on the
 * kind held and gives nothing when there is no sensible result, leaving the caller to decide
 * whether that is an error. Numbers and dates meet through the date serial, and text goes through
 * ParseNumber or DateTime::Parse. GetKind casts the index of the stored alternative, so the Kind
 * enumerators must keep the order of the alternatives in m_value.
 */
#include "platform/ado/core/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ado {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A whole text read as a decimal number; nothing when any character is left over.
std::optional<double> ParseNumber(std::string_view text) {
    std::string s(TrimBlanks(text));
    if (s.empty()) {
        return std::nullopt;
    }
    for (char c : s) {
        // Hexadecimal, "inf" and "nan" are no numbers to the database.
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
    }
    // strtod reports overflow only through errno, which it does not clear on success, so it is
    // reset first.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses texts that pass the character filter but are no single number, such as
    // "1-2"; "1e400" fails by range.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::string FormatDouble(double v) {
    char buf[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. From 1E+15 on the
    // exponent form appears.
    std::snprintf(buf, sizeof buf, "%.15G", v);
    return buf;
}

std::optional<std::int64_t> RoundToInteger(double v) {
    const double r = std::nearbyint(v); // the default rounding mode rounds half to even
    // The bounds lie just inside the 64-bit range, so the cast below cannot overflow.
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(r);
}

} // namespace

std::optional<std::string> Variant::ToText() const {
    switch (GetKind()) {
    case Kind::Null:
        return std::string();
    case Kind::Integer:
        return std::to_string(AsInteger());
    case Kind::Double:
        return FormatDouble(AsDouble());
    case Kind::Date:
        return AsDate().ToText();
    case Kind::Text:
        return AsText();
    case Kind::Bytes:
        break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Variant::ToInteger() const {
    switch (GetKind()) {
    case Kind::Integer:
        return AsInteger();
    case Kind::Double:
        return RoundToInteger(AsDouble());
    case Kind::Date:
        return RoundToInteger(AsDate().ToSerial());
    case Kind::Text: {
        std::optional<double> v = ParseNumber(AsText());
        // A text is rounded like a double: "2.5" gives 2 and "3.5" gives 4.
        return v ? RoundToInteger(*v) : std::nullopt;
    }
    case Kind::Null:
    case Kind::Bytes:
        break;
    }
    return std::nullopt;
}

std::optional<double> Variant::ToDouble() const {
    switch (GetKind()) {
    case Kind::Integer:
        return static_cast<double>(AsInteger());
    case Kind::Double:
        return AsDouble();
    case Kind::Date:
        return AsDate().ToSerial();
    case Kind::Text:
        return ParseNumber(AsText());
    case Kind::Null:
    case Kind::Bytes:
        break;
    }
    return std::nullopt;
}

std::optional<DateTime> Variant::ToDate() const {
    switch (GetKind()) {
    case Kind::Integer:
        return DateTime::FromSerial(static_cast<double>(AsInteger()));
    case Kind::Double:
        return DateTime::FromSerial(AsDouble());
    case Kind::Date:
        return AsDate();
    case Kind::Text:
        return DateTime::Parse(AsText());
    case Kind::Null:
    case Kind::Bytes:
        break;
    }
    return std::nullopt;
}

bool operator==(const Variant& a, const Variant& b) {
    // Kinds are not converted for the comparison: integer 1 and double 1.0 differ.
    if (a.GetKind() != b.GetKind()) {
        return false;
    }
    // Comparing m_value would compare the buffer pointers, so equal blobs in separate buffers
    // would differ.
    if (a.GetKind() == Variant::Kind::Bytes) {
        return a.AsBytes() == b.AsBytes();
    }
    return a.m_value == b.m_value;
}

} // namespace ado
