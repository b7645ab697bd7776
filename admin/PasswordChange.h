#pragma once

#include "platform/ui/core/MessageBox.h"

#include <string>

class CDataAccess;

// The logged-in user changes his own password: a system user's in AS01, a reporting client's (its
// unit's login) in AD01, both stored as the encryption library's cipher text under the text key. The
// old password is checked first; nothing is written before it matches.
namespace admin {

inline constexpr const char* kNewPasswordEmpty = "新密码不能为空，请重新输入新密码！";
inline constexpr const char* kNewPasswordMismatch = "两次输入的新密码不一致，请重新输入新密码！";
inline constexpr const char* kOldPasswordWrong = "旧密码错误，请重新输入旧密码！";
inline constexpr const char* kPasswordChangeFailed = "登录密码修改失败！\r\n";

struct PasswordChange {
    std::string user;
    std::string oldPassword;
    std::string newPassword;
    std::string confirmation;
    bool reportClient = false;
};

// A message for the dialog to show; empty text when the password was changed.
struct PasswordOutcome {
    std::string message;
    unsigned icon = ui::MB_ICONWARNING;
    bool Changed() const { return message.empty(); }
};

PasswordOutcome ChangePassword(CDataAccess& db, const PasswordChange& change);

} // namespace admin
