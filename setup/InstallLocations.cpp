/*
 * Works out where things outside the installation folder go, and lets a root process write as the
 * user who ran sudo. ForThisProcess chooses machine or user paths by the effective user id and,
 * under sudo, fills in that user's ids, home and desktop. OwnerIdentity takes on those ids in its
 * constructor and gives them back in its destructor. The identity belongs to the whole process, so
 * everything written while such an object lives is affected.
 */
#include "setup/InstallLocations.h"

#include "platform/sys/SpecialFolders.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

namespace setup {
namespace {

constexpr const char* kUserFolderName = "VELM";
constexpr const char* kMachineFolder = "/opt/VELM";

// Unset and empty variables both come back as "", so both lead to the callers' defaults.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "/a/share:/b/share" gives "/a/share". A list that begins with a colon has an empty first item
// and gives the fallback.
std::string FirstOf(const std::string& list, const char* fallback) {
    const std::string first = list.substr(0, list.find(':'));
    return first.empty() ? fallback : first;
}

std::string DataHome() {
    const std::string value = Env("XDG_DATA_HOME");
    return !value.empty() ? value : Env("HOME") + "/.local/share";
}

std::string ConfigHome() {
    const std::string value = Env("XDG_CONFIG_HOME");
    return !value.empty() ? value : Env("HOME") + "/.config";
}

// A decimal user or group id of the SUDO_ variables; -1 when missing or not a number.
long SudoId(const char* name) {
    const std::string value = Env(name);
    // At most nine digits are accepted, so the conversion cannot overflow; a longer id counts as
    // missing.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) {
        return -1;
    }
    return std::atol(value.c_str());
}

// The home folder of the user; "" when the user has no entry.
std::string HomeOf(uid_t uid) {
    // sysconf returns -1 when the system names no limit, hence the size of its own.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    // pw_dir points into the buffer, so the text is copied into the result before the buffer goes.
    return found->pw_dir;
}

// The text of a small regular file; "" for anything else (a pipe is not waited for).
std::string SmallFileText(const std::string& path) {
    constexpr std::size_t kLargest = 64 * 1024;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang. Type and size are then
    // checked on the opened descriptor, so they describe the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= kLargest) {
        text.resize(kLargest);
        const ssize_t got = ::read(fd, text.data(), text.size());
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    return text;
}

} // namespace

std::string DesktopFolderOfHome(const std::string& home) {
    std::istringstream lines(SmallFileText(home + "/.config/user-dirs.dirs"));
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, kKey.size(), kKey) != 0) {
            continue;
        }
        std::string value = line.substr(kKey.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Six characters are compared but five cut off, which keeps the slash:
        // "$HOME/Schreibtisch" becomes the home plus "/Schreibtisch". A value neither under $HOME
        // nor absolute is passed over, and the search goes on.
        if (value.compare(0, 6, "$HOME/") == 0) {
            return home + value.substr(5);
        }
        if (!value.empty() && value.front() == '/') {
            return value;
        }
    }
    return home + "/Desktop";
}

InstallLocations InstallLocations::ForThisProcess() {
    InstallLocations where;
    where.asRoot = ::geteuid() == 0;
    where.desktopFolder = sys::DesktopFolder();
    if (where.asRoot) {
        const std::string data = FirstOf(Env("XDG_DATA_DIRS"), "/usr/local/share");
        where.defaultFolder = kMachineFolder;
        where.applicationsFolder = data + "/applications";
        where.mimeFolder = data + "/mime";
        where.mimeAppsList = data + "/applications/mimeapps.list";
        const long uid = SudoId("SUDO_UID");
        const long gid = SudoId("SUDO_GID");
        // Root running sudo (id 0) and a missing id (-1) both leave the locations without an
        // owner, and the desktop stays that of this process's user. A missing group id is replaced
        // by the user id.
        if (uid > 0) {
            where.ownerUid = static_cast<uid_t>(uid);
            where.ownerGid = static_cast<gid_t>(gid >= 0 ? gid : uid);
            where.ownerHome = HomeOf(where.ownerUid);
            // Without a known home the ids are kept, but WritesForOwner is false and the desktop
            // is not redirected.
            if (!where.ownerHome.empty()) {
                where.desktopFolder = DesktopFolderOfHome(where.ownerHome);
            }
        }
    } else {
        where.defaultFolder = Env("HOME") + "/" + kUserFolderName;
        where.applicationsFolder = DataHome() + "/applications";
        where.mimeFolder = DataHome() + "/mime";
        where.mimeAppsList = ConfigHome() + "/mimeapps.list";
    }
    return where;
}

OwnerIdentity::OwnerIdentity(const InstallLocations& where) {
    // An object made while another holds the user's identity finds no root here and changes
    // nothing, while Taken stays true.
    if (!where.WritesForOwner() || ::geteuid() != 0) {
        return;
    }
    // The groups are saved before anything changes. If their number differs between the two calls,
    // an empty list is kept and restored later.
    const int count = ::getgroups(0, nullptr);
    m_groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, m_groups.data()) != count) {
        m_groups.clear();
    }
    m_group = ::getegid();
    // Set before the attempt, so the destructor also undoes a switch that stopped halfway.
    m_switched = true;
    const gid_t group = where.ownerGid;
    // The user comes last, because changing the groups needs the root rights that seteuid gives
    // up.
    m_taken = ::setgroups(1, &group) == 0 && ::setegid(group) == 0 && ::seteuid(where.ownerUid) == 0;
}

OwnerIdentity::~OwnerIdentity() {
    if (!m_switched) {
        return;
    }
    // Root's user first, which may then set the rest back. The saved user id is root's, so this cannot be
    // refused; should it be, the later writes fail and are reported as such.
    if (::seteuid(0) == 0) {
        const bool restored = ::setegid(m_group) == 0 && ::setgroups(m_groups.size(), m_groups.data()) == 0;
        static_cast<void>(restored);
    }
}

} // namespace setup
