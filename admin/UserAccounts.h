#pragma once

#include "platform/ui/core/MessageBox.h"

#include <string>
#include <vector>

class CDataAccess;

// The system users of AS01 as the administrator keeps them: login name, full name, password, the right
// to change archives and the templates whose archives the user may change. A password is never read
// back: it is stored as the encryption library's cipher text under the text key and only ever replaced.
// "admin" is neither listed nor edited here.
namespace admin {

inline constexpr int kEditArchivesRight = 1;
inline constexpr const char* kAllTemplates = "所有模板";
inline constexpr const char* kEmptyNameOrPassword = "用户名或密码不能为空！";
inline constexpr const char* kNameTakenSuffix = "已经存在，请重新输入用户名！";
inline constexpr const char* kPasswordNotEnciphered = "密码无法加密，用户资料没有保存！";

struct UserRecord {
    std::string name;                   // YHM
    std::string fullName;               // YHQM
    int rights = 0;                     // QX
    std::vector<std::string> templates; // MBQX split at ","

    bool MayEditArchives() const { return (rights & kEditArchivesRight) != 0; }
};

// What the user editor hands over.
struct UserEdit {
    bool modify = false; // false: a new user
    std::string name;
    std::string password; // empty when modifying: the stored password stays
    std::string fullName;
    bool editArchives = false;
    std::string templateRights; // MBQX
};

// A message for the editor to show; empty text when the user was saved.
struct UserOutcome {
    std::string message;
    unsigned icon = ui::MB_ICONWARNING;
    bool Saved() const { return message.empty(); }
};

// Every user but "admin", in the table's order; false, the database's error kept, when the table cannot be read.
[[nodiscard]] bool ListUsers(CDataAccess& db, std::vector<UserRecord>& users);
// One user's record; false when there is none.
bool LoadUser(CDataAccess& db, const std::string& name, UserRecord& user);
// The template rights of the editor's list: "所有模板" when it has rows and all are checked, else the
// checked ids joined by ",".
std::string TemplateRightsText(const std::vector<std::string>& checkedIds, std::size_t rowCount);
// Checks and stores a new or changed user.
UserOutcome SaveUser(CDataAccess& db, const UserEdit& edit);
// Deletes the user; false with the database's error text.
bool DeleteUser(CDataAccess& db, const std::string& name, std::string& error);

// The stored form of a typed password: the library's cipher text; nothing when the library fails or
// the text already is a cipher text (it would be stored as it stands and match itself).
bool EncipherPassword(const std::string& password, std::string& cipher);

} // namespace admin
