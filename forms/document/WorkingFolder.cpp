#include "forms/document/WorkingFolder.h"

#include "common/text/Identifiers.h"
#include "platform/sys/PrivateFolder.h"

namespace forms {

std::string WorkingFolder() {
    std::string folder = sys::TempFolderPath("VELM");
    return sys::MakePrivateFolder(folder) ? folder : std::string();
}

std::string NewWorkingFilePath(std::string_view extension) {
    std::string folder = WorkingFolder();
    if (folder.empty()) {
        return {};
    }
    return folder + NewGuidString() + std::string(extension);
}

} // namespace forms
