#pragma once

#include <string>

class CDataAccess;
class CVELMApp;

// The checks behind the login window and the two password dialogs, apart from their widgets. Stored
// passwords are the encryption library's cipher text under the text key; the typed name and password
// reach the statements only as quoted literals.
namespace login {

inline constexpr const char* kWrongLogin = "用户名或密码错误，请重新输入！";
inline constexpr const char* kWrongPassword = "密码错误，请重新输入！";

// Checks the user against AS01, or a reporting client's unit against AD01, and on success fills the
// application's user fields. Answers the message to show, empty on success. The user name is remembered
// in the settings at every attempt; a failed attempt changes nothing else.
std::string CheckLogin(CVELMApp& app, const std::string& userName, const std::string& password);

// True when the password is that of the user "admin" (at least one AS01 row matches).
bool IsAdminPassword(CDataAccess& db, const std::string& password);

// True when exactly one AS01 row of "admin" has this password (an offline archive file's password).
bool IsOfflineFilePassword(CDataAccess& db, const std::string& password);

} // namespace login
