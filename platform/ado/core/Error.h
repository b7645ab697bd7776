#pragma once

#include "platform/ado/core/Constants.h"

#include <exception>
#include <new>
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

// The public surface of every object of the stand-in: runs f, and turns what it throws into the object's last
// error and a false result, so that no exception leaves platform/ado.
template <typename F>
bool Guarded(Error& lastError, F&& f) {
    try {
        f();
        return true;
    } catch (const Error& e) {
        lastError = e;
    } catch (const std::bad_alloc&) {
        lastError = Error(kErrOutOfMemory, "内存不足。");
    } catch (const std::exception& e) {
        lastError = Error(kErrFail, e.what());
    }
    return false;
}

} // namespace ado
