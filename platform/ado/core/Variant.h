#pragma once

#include "platform/ado/core/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ado {

using Bytes = std::vector<std::uint8_t>;

// One database value: null, integer, double, date, text (UTF-8) or bytes. Bytes are held in a shared,
// never-changed buffer, so copying a value that holds a large blob costs nothing.
class Variant {
public:
    enum class Kind { Null, Integer, Double, Date, Text, Bytes };

    Variant() = default;
    Variant(int v) : m_value(std::int64_t{v}) {}
    Variant(long v) : m_value(std::int64_t{v}) {}
    Variant(long long v) : m_value(std::int64_t{v}) {}
    Variant(double v) : m_value(v) {}
    Variant(const DateTime& v) : m_value(v) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(std::string_view v) : m_value(std::string(v)) {}
    Variant(const char* v) : m_value(std::string(v)) {}
    Variant(Bytes v) : m_value(std::make_shared<const Bytes>(std::move(v))) {}
    Variant(std::shared_ptr<const Bytes> v) : m_value(v ? std::move(v) : std::make_shared<const Bytes>()) {}

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // Direct access; each requires the matching kind.
    std::int64_t AsInteger() const { return std::get<std::int64_t>(m_value); }
    double AsDouble() const { return std::get<double>(m_value); }
    const DateTime& AsDate() const { return std::get<DateTime>(m_value); }
    const std::string& AsText() const { return std::get<std::string>(m_value); }
    const Bytes& AsBytes() const { return *std::get<std::shared_ptr<const Bytes>>(m_value); }
    const std::shared_ptr<const Bytes>& SharedBytes() const { return std::get<std::shared_ptr<const Bytes>>(m_value); }

    // The desktop's variant conversions. Numbers become their plain text (up to 15 significant
    // digits), dates "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss"; null becomes the empty text. Bytes have no
    // text form: the conversion fails.
    std::optional<std::string> ToText() const;
    // Text is read as a number (blanks around allowed); a fraction is rounded half to even.
    std::optional<std::int64_t> ToInteger() const;
    std::optional<double> ToDouble() const;
    // Text is read as a date; numbers as the desktop's date serial.
    std::optional<DateTime> ToDate() const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    std::variant<std::monostate, std::int64_t, double, DateTime, std::string, std::shared_ptr<const Bytes>> m_value;
};

} // namespace ado
