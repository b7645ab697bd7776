/*
 * Reads the link at /proc/self/exe and cuts the folder from its target; an unreadable link gives
 * an empty string from both functions.
 */
#include "platform/sys/ProgramFile.h"

#include <filesystem>
#include <system_error>

namespace sys {

std::string ProgramFilePath() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

std::string ProgramFolder(bool withTrailingSlash) {
    const std::string file = ProgramFilePath();
    const std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A program directly in the root keeps the slash either way: for "/tool" slash is 0 and the
    // answer "/"; "/opt/tool" gives "/opt/" or "/opt".
    return file.substr(0, withTrailingSlash ? slash + 1 : (slash == 0 ? 1 : slash));
}

} // namespace sys
