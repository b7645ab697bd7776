#pragma once

#include <string>
#include <string_view>

// A folder that a running program holds: "<root><prefix><pid>-<tag>/" beside its lock file of the same
// name and ".lock", which the program keeps locked for as long as it holds the folder. The lock is the
// system's: it goes with the process however that ends, so a folder whose lock nobody holds was left by a
// program that has ended or was killed, and a sweep removes it with all it holds. The lock is made before
// the folder (under ".lock.new", renamed once held), so that a folder without its lock has no holder and
// no sweep ever finds a lock under its final name that nobody holds yet.
namespace sys {

class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder(); // as Remove
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Makes a new private folder (mode 0700) under the root, which must be a private folder already, and
    // holds it; false when none could be made (errno tells why).
    [[nodiscard]] bool Make(const std::string& root, std::string_view prefix);
    // The folder, ending in "/"; empty when none is held.
    const std::string& Path() const { return m_strFolder; }
    // Deletes the folder with all it holds, then its lock.
    void Remove();

private:
    std::string m_strFolder;
    std::string m_strLock;
    int m_lockFd = -1;
};

// Removes the folders under the root named with the prefix whose locks nobody holds, with all they hold
// (read-only files included), and the locks left without a holder. Held folders stay as they are. The
// number of folders removed.
int SweepHeldFolders(const std::string& root, std::string_view prefix);

} // namespace sys
