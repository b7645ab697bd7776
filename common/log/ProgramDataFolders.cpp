#include "common/log/ProgramDataFolders.h"

#include "common/system/CFuncSystem.h"

#include <unistd.h>

#include <cstdlib>

namespace {

// The XDG base folder named by the variable (an absolute path only, as the XDG rules ask), else the
// given folder below the home folder; followed by "VELM/".
std::string XdgFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    std::string base;
    if (value != nullptr && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/" + belowHome;
    }
    if (base.back() != '/') {
        base += '/';
    }
    return base + "VELM/";
}

std::string WritableProgramFolderOr(const char* variable, const char* belowHome) {
    const std::string program = CFuncSystem::GetAppFolder(true);
    if (!program.empty() && ::access(program.c_str(), W_OK | X_OK) == 0) {
        return program;
    }
    return XdgFolder(variable, belowHome);
}

} // namespace

std::string ProgramStateFolder() {
    return WritableProgramFolderOr("XDG_STATE_HOME", ".local/state");
}

std::string ProgramCacheFolder() {
    return WritableProgramFolderOr("XDG_CACHE_HOME", ".cache");
}
