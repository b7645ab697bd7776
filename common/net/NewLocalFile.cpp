#include "common/net/NewLocalFile.h"

#include "common/text/Identifiers.h"

#include <fcntl.h>

std::string NewFileNameIn(const std::string& folder, const std::string& extension) {
    return folder + NewGuidString() + extension;
}

int CreateNewFile(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
