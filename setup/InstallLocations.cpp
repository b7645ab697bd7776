#include "setup/InstallLocations.h"

#include "platform/sys/SpecialFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace setup {
namespace {

constexpr const char* kUserFolderName = "VELM";
constexpr const char* kMachineFolder = "/opt/VELM";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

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
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) {
        return -1;
    }
    return std::atol(value.c_str());
}

} // namespace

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
        if (uid > 0) {
            where.ownerUid = static_cast<uid_t>(uid);
            where.ownerGid = static_cast<gid_t>(gid >= 0 ? gid : uid);
        }
    } else {
        where.defaultFolder = Env("HOME") + "/" + kUserFolderName;
        where.applicationsFolder = DataHome() + "/applications";
        where.mimeFolder = DataHome() + "/mime";
        where.mimeAppsList = ConfigHome() + "/mimeapps.list";
    }
    return where;
}

} // namespace setup
