#pragma once

// What tests of running programs share: a private runtime folder for the test's own process, and whether
// another process holds a file open.

#include <QtGlobal>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// Points XDG_RUNTIME_DIR at a folder of the test's own (made, 0700, as the system makes it) and puts the
// previous value back at Restore or at the end, so that working folders, locks and sockets stay in it.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() = default;
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;
    ~PrivateRuntimeFolder() { Restore(); }

    void Use(const std::string& folder) {
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        if (!m_old) {
            const char* old = std::getenv("XDG_RUNTIME_DIR");
            m_old = old != nullptr ? old : "";
        }
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }

    void Restore() {
        if (!m_old) {
            return;
        }
        if (m_old->empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        }
        m_old.reset();
    }

private:
    std::optional<std::string> m_old;
};

// Whether the process holds the file open: a program opens its database just before its login window,
// and a program stopped earlier (a connection or settings dialog) holds none.
inline bool HoldsOpen(qint64 pid, const std::filesystem::path& file) {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(pid) / "fd", ec)) {
        if (std::filesystem::read_symlink(fd.path(), ec) == file) {
            return true;
        }
    }
    return false;
}
