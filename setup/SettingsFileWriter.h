#pragma once

#include <string>

// VELM.ini of an installation: the settings stub the installation writes first, and the deployment
// settings it then writes for the chosen edition in the local Access mode.
namespace setup {

inline constexpr const char* kSettingsFileName = "VELM.ini";
// The stub the values are written into: the file's value writer writes only into a section that
// already holds keys.
inline constexpr const char* kSettingsStub = "[Settings]\r\nAppType=0\r\nDbType=0\r\n";

// Writes the file anew with the edition's settings, through the one writer of the file; false with the
// reason.
bool WriteInstalledSettings(const std::string& iniPath, int edition, std::string& error);

} // namespace setup
