/*
 * Both public functions prefer the program's own folder and differ only in the XDG variable and
 * home subfolder they fall back to.
 */
#include "common/log/ProgramDataFolders.h"

#include "common/system/CFuncSystem.h"
#include "platform/sys/files/PrivateFolder.h"

#include <unistd.h>

namespace {

std::string WritableProgramFolderOr(const char* variable, const char* belowHome) {
    const std::string program = CFuncSystem::GetAppFolder(true);
    // Making files in a folder takes write and search permission together.
    if (!program.empty() && ::access(program.c_str(), W_OK | X_OK) == 0) {
        return program;
    }
    return sys::UserProgramFolder(variable, belowHome);
}

} // namespace

std::string ProgramStateFolder() {
    return WritableProgramFolderOr("XDG_STATE_HOME", ".local/state");
}

std::string ProgramCacheFolder() {
    return WritableProgramFolderOr("XDG_CACHE_HOME", ".cache");
}
