/*
 * Changes one environment variable for a test and puts the former state back at the end of the
 * scope, including the state of not being set. Nested scopes for one name unwind in reverse order.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the life of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        // Copied because a later setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    std::string m_name;
    std::optional<std::string> m_old;
};
