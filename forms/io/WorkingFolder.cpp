/*
 * Makes paths for working copies of stored files and writes the bytes to them. The folder comes
 * from the platform, a fresh GUID keeps names apart, and an empty string reports failure at each
 * step.
 */
#include "forms/io/WorkingFolder.h"

#include "common/text/Identifiers.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "platform/sys/files/ReplacementFile.h"

#include <cerrno>

namespace forms {

std::string WorkingFolder() {
    return sys::InstanceFolder(sys::kProgramFolderName);
}

std::string NewWorkingFilePath(std::string_view extension) {
    // A "/" is refused, not stripped, before the folder is even asked for.
    if (extension.find('/') != std::string_view::npos) {
        return {};
    }
    std::string folder = WorkingFolder();
    if (folder.empty()) {
        return {};
    }
    return folder + NewGuidString() + std::string(extension);
}

std::string WriteWorkingFile(std::string_view bytes, std::string_view extension, std::string& cause) {
    std::string path = NewWorkingFilePath(extension);
    if (path.empty()) {
        cause = "程序的工作文件夹无法建立";
        return {};
    }
    // The folder goes with the program, or at the next start after a kill: a partial file needs no record.
    sys::ReplacementFile file(path);
    file.SetDurability(sys::Durability::WorkingFile);
    // The steps stop at the first failure, so errno below belongs to the step that failed.
    if (!file.Open() || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        cause = "工作文件夹中的文件无法写入（" + sys::WriteErrorCause(errno) + "）";
        return {};
    }
    return path;
}

std::string StoredNameExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // The "/" is searched from the last dot on: "a/b.tar.gz" gives ".gz", while "a.b/c" gives an
    // empty text.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(dot));
}

} // namespace forms
