/*
 * Keeps the USB storage setting in one modprobe file: the state is found by searching the file's
 * text, and a change first reads that state, then leaves the file alone, deletes it or replaces it
 * whole.
 */
#include "platform/sys/UsbStorage.h"

#include "platform/sys/files/FileBytes.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sys {
namespace {

constexpr char kDisabledText[] = "# Written by VELM: USB mass storage is switched off.\n"
                                 "blacklist usb_storage\n"
                                 "install usb_storage /bin/false\n";

} // namespace

UsbStorageState ReadUsbStorageState(const std::string& configFile) {
    std::error_code error;
    const std::filesystem::path path(configFile);
    // A missing folder gives Unknown and not Enabled, which makes a write fail early; a bare file
    // name has an empty parent path and ends here too.
    if (!std::filesystem::is_directory(path.parent_path(), error)) {
        return UsbStorageState::Unknown;
    }
    if (!std::filesystem::exists(path, error)) {
        return error ? UsbStorageState::Unknown : UsbStorageState::Enabled;
    }
    std::ifstream file(configFile);
    if (!file) {
        return UsbStorageState::Unknown;
    }
    std::stringstream text;
    text << file.rdbuf();
    // The search text must stay part of kDisabledText, or a file written here would read back as
    // Enabled. An empty file counts as Enabled.
    return text.str().find("blacklist usb_storage") != std::string::npos ? UsbStorageState::Disabled
                                                                         : UsbStorageState::Enabled;
}

bool WriteUsbStorageState(bool enable, const std::string& configFile) {
    const UsbStorageState state = ReadUsbStorageState(configFile);
    if (state == UsbStorageState::Unknown) {
        return false;
    }
    if ((state == UsbStorageState::Enabled) == enable) {
        return true;
    }
    if (enable) {
        return std::remove(configFile.c_str()) == 0;
    }
    return ReplaceFileBytes(configFile, kDisabledText);
}

} // namespace sys
