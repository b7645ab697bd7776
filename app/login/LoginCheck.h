#pragma once

#include <string>

class CVELMApp;

// The login window's check, apart from its widgets; the stored users are checked by admin/UserLogin.
namespace login {

inline constexpr const char* kWrongLogin = "用户名或密码错误，请重新输入！";
inline constexpr const char* kWrongPassword = "密码错误，请重新输入！";

// Checks the user against AS01, or a reporting client's unit against AD01, and on success fills the
// application's user fields. Answers the message to show, empty on success. The user name is remembered
// in the settings at every attempt; a failed attempt changes nothing else.
[[nodiscard]] std::string CheckLogin(CVELMApp& app, const std::string& userName, const std::string& password);

} // namespace login
