#pragma once

#include <string>
#include <string_view>

// VELM.ini of a program folder: the deployment settings of one installation in the section
// "Settings". AppType, DbType, DbAccessType and AppUser are stored enciphered with the library text
// cipher under the text key and written in Base64 with "_" as the 64th character; AccessDbName and
// ExeFileName are plain. The one reader and writer of the file for the main program, the data service,
// the staging tool and the installer.
namespace deployment {

inline constexpr const char* kFileName = "VELM.ini";
inline constexpr const char* kSection = "Settings";
inline constexpr const char* kAppType = "AppType";
inline constexpr const char* kDbType = "DbType";
inline constexpr const char* kAccessDbName = "AccessDbName";
inline constexpr const char* kExeFileName = "ExeFileName";
inline constexpr const char* kDbAccessType = "DbAccessType";
inline constexpr const char* kAppUser = "AppUser";

struct Settings {
    std::string strAppType = "0";
    std::string strDbType = "Access";
    std::string strAccessDbName = "TORVANData.db";
    std::string strExeFileName = "VELM";
    std::string strDbAccessType = "DbConnector";
    std::string strAppUser = "AdminUser";
};

// A value enciphered as the file stores it (Base64 with "_"); "" when it cannot be enciphered.
std::string EncipherValue(std::string_view value);
// The plain text of a stored value, whichever of "_" and "/" its Base64 uses; "" when it is empty or
// does not decipher.
std::string DecipherValue(std::string_view stored);

// The deciphered value of an enciphered key; "" when the file, the section or the key is missing.
std::string ReadEncipheredValue(const std::string& path, std::string_view key);
// The plain value of a plain key.
std::string ReadPlainValue(const std::string& path, std::string_view key);

// Writes the file anew: the installer's stub "[Settings]", "AppType=0", "DbType=0" (CR LF each), then
// every value in the order of the table. False, with the reason, when the file cannot be written or a
// value cannot be enciphered.
[[nodiscard]] bool WriteSettingsFile(const std::string& path, const Settings& settings, std::string& error);

} // namespace deployment
