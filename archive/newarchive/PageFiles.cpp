/*
 * Helpers that name and find page images on disk; the folder texts are joined to names as they
 * stand, so the slash must already be there.
 */
#include "archive/newarchive/PageFiles.h"

#include "common/file/CFuncFile.h"

#include <sys/stat.h>

namespace newarchive {

std::string NextScanFileName(const std::string& folder) {
    for (int n = 1;; ++n) {
        const std::string name = std::to_string(n) + ".jpg";
        struct stat info {};
        // lstat looks at a link itself, so even a dangling link keeps its number taken. With 1.jpg
        // and 3.jpg present the result is 2.jpg. The name is not reserved: until the file is made,
        // the next call gives it again.
        if (::lstat((folder + name).c_str(), &info) != 0) {
            return name;
        }
    }
}

std::vector<std::string> ListFolderJpegs(const std::string& folder) {
    std::vector<std::string> files;
    std::vector<std::string> all;
    CFuncFile::ListFiles(folder, all, "");
    for (std::string& path : all) {
        const std::string name = CFuncFile::GetFileTitleFromPath(path, true);
        if (name.find(".jpg") != std::string::npos || name.find(".JPG") != std::string::npos) {
            files.push_back(std::move(path));
        }
    }
    return files;
}

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace newarchive
