#pragma once

#include <string>

// Whether the kernel may load the USB mass-storage driver, kept in a modprobe configuration file: the
// file present means disabled. Changing it needs the administrator's rights.
namespace sys {

inline constexpr char kUsbStorageConfigFile[] = "/etc/modprobe.d/velm-usb-storage.conf";

enum class UsbStorageState { Enabled, Disabled, Unknown };

UsbStorageState ReadUsbStorageState(const std::string& configFile = kUsbStorageConfigFile);

// Nothing is written when the state already matches. False when the folder is missing or the file cannot
// be written or removed.
[[nodiscard]] bool WriteUsbStorageState(bool enable, const std::string& configFile = kUsbStorageConfigFile);

} // namespace sys
