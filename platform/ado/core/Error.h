#pragma once

#include "platform/ado/core/Constants.h"

#include <exception>
#include <string>

namespace ado {

// A failed call of the stand-in: an HRESULT-style code and a description (UTF-8, may be empty). Inside
// platform/ado it is thrown; at the public surface every operation catches it, keeps it as the object's
// last error and reports failure by its result.
class Error : public std::exception {
public:
    Error() = default;
    Error(HResult code, std::string description) : m_code(code), m_description(std::move(description)) {}

    HResult GetCode() const { return m_code; }
    const std::string& GetDescription() const { return m_description; }
    bool IsSet() const { return m_code != 0; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    HResult m_code = 0;
    std::string m_description;
};

// The system's message text for an error code, as the Chinese desktop words it; empty when the system
// has no text for the code.
std::string SystemMessageOf(HResult code);

// Shorthand for raising inside the stand-in.
[[noreturn]] void Raise(HResult code, std::string description);
// Raises with the system's message text of the code as the description.
[[noreturn]] void RaiseCode(HResult code);

} // namespace ado
