#include "forms/document/WorkingFolder.h"

#include "common/text/Identifiers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace forms {

namespace {

bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 0077) == 0;
}

std::string MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(path) ? path + "/" : std::string();
}

} // namespace

std::string WorkingFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::string folder = MakePrivateFolder(std::string(runtime) + "/VELM");
        if (!folder.empty()) {
            return folder;
        }
    }
    const char* temp = std::getenv("TMPDIR");
    std::string base = (temp && *temp == '/') ? temp : "/tmp";
    return MakePrivateFolder(base + "/VELM-" + std::to_string(getuid()));
}

std::string NewWorkingFilePath(std::string_view extension) {
    std::string folder = WorkingFolder();
    if (folder.empty()) {
        return {};
    }
    return folder + NewGuidString() + std::string(extension);
}

} // namespace forms
