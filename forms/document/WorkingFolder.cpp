/*
 * Gives the instance folder "VELM" and fresh file names inside it.
 */
#include "forms/document/WorkingFolder.h"

#include "common/text/Identifiers.h"
#include "platform/sys/InstanceFolder.h"

namespace forms {

std::string WorkingFolder() {
    return sys::InstanceFolder("VELM");
}

std::string NewWorkingFilePath(std::string_view extension) {
    std::string folder = WorkingFolder();
    // Without this check the result would be a bare GUID name, relative to the current directory.
    if (folder.empty()) {
        return {};
    }
    return folder + NewGuidString() + std::string(extension);
}

} // namespace forms
