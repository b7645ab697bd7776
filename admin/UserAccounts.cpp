/*
 * Keeps the user accounts of AS01: lists, loads, saves and deletes them. Reading goes through
 * RecordOf, which turns a row into a UserRecord; writing fills one of three statement templates.
 * Passwords pass through EncipherPassword before they are stored. TemplateRightsText makes the
 * comma-separated text that RecordOf splits again.
 */
#include "admin/UserAccounts.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <optional>

namespace admin {
namespace {

// The quotes around text values stand in the templates, so values must come escaped but unquoted.
// QX has no quotes and must be a plain number.
constexpr const char* kInsertUser =
    "insert into AS01 (YHM,YHQM,YHMM,QX,MBQX) VALUES ('#YHM#','#YHQM#','#YHMM#',#QX#,'#MBQX#')";
constexpr const char* kUpdateUser =
    "update AS01 set YHQM='#YHQM#',YHMM='#YHMM#',QX=#QX#,MBQX='#MBQX#' where YHM='#YHM#'";
constexpr const char* kUpdateUserKeepingPassword =
    "update AS01 set YHQM='#YHQM#',QX=#QX#,MBQX='#MBQX#' where YHM='#YHM#'";

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

UserRecord RecordOf(const ado::RecordsetPtr& rs) {
    UserRecord user;
    user.name = TextOf(rs, "yhm");
    user.fullName = TextOf(rs, "yhqm");
    user.rights = CFuncString::StringToInt(TextOf(rs, "qx"));
    const std::string templates = TextOf(rs, "mbqx");
    if (!templates.empty()) {
        CFuncString::SplitString(templates, ',', user.templates);
    }
    return user;
}

} // namespace

// The cipher is assigned only on success. A result that is empty or equal to the password counts
// as failure, so plain text is never passed on as cipher text.
bool EncipherPassword(const std::string& password, std::string& cipher) {
    const std::optional<std::string> text =
        Encrypt_TextEncrypt(password, crypto::BuiltInSecret(crypto::Secret::TextKey));
    if (!text || text->empty() || *text == password) {
        return false;
    }
    cipher = *text;
    return true;
}

bool ListUsers(CDataAccess& db, std::vector<UserRecord>& users) {
    users.clear();
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The admin account is left out of the list only; LoadUser still finds it by name.
    if (!db.OpenRecordset("select * from as01 where yhm<>'admin'", rs)) {
        return false;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        users.push_back(RecordOf(rs));
    }
    rs->Close();
    return true;
}

// The record is untouched when the query fails or finds no row, and both cases answer false.
bool LoadUser(CDataAccess& db, const std::string& name, UserRecord& user) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select * from as01 where yhm=" + SqlQuoteText(name), rs) || rs->IsEOF()) {
        return false;
    }
    user = RecordOf(rs);
    rs->Close();
    return true;
}

std::string TemplateRightsText(const std::vector<std::string>& checkedIds, std::size_t rowCount) {
    // Only the counts are compared, so the ids must be distinct rows of the list. With three rows,
    // three ids give kAllTemplates and two give "id1,id2"; with no rows the text is empty.
    if (rowCount > 0 && checkedIds.size() == rowCount) {
        return kAllTemplates;
    }
    std::string text;
    for (const std::string& id : checkedIds) {
        text += (text.empty() ? "" : ",") + id;
    }
    return text;
}

// All checks and the enciphering come before the single write, so a refused save leaves the table
// as it was.
UserOutcome SaveUser(CDataAccess& db, const UserEdit& edit) {
    if (edit.name.empty() || (!edit.modify && edit.password.empty())) {
        return {kEmptyNameOrPassword, ui::MB_ICONWARNING};
    }
    // Only a new user is tested for a taken name, because a modified one already has its row.
    if (!edit.modify && CFuncString::StringToInt(
                            db.QueryValue("select count(*) from as01 where yhm=" + SqlQuoteText(edit.name))) >= 1) {
        return {"\"" + edit.name + "\"" + kNameTakenSuffix, ui::MB_ICONWARNING};
    }
    std::string cipher;
    // An empty password gets this far only when modifying; the cipher then stays empty.
    if (!edit.password.empty() && !EncipherPassword(edit.password, cipher)) {
        return {kPasswordNotEnciphered, ui::MB_ICONERROR};
    }
    // Modifying without a password picks the statement that has no YHMM, so the empty cipher is
    // not written and the stored password remains.
    const char* statement =
        !edit.modify ? kInsertUser : (edit.password.empty() ? kUpdateUserKeepingPassword : kUpdateUser);
    const std::string sql = FillSqlTemplate(statement, {{"YHM", SqlEscapeText(edit.name)},
                                                        {"YHQM", SqlEscapeText(edit.fullName)},
                                                        {"YHMM", SqlEscapeText(cipher)},
                                                        {"QX", edit.editArchives ? "1" : "0"},
                                                        {"MBQX", SqlEscapeText(edit.templateRights)}});
    if (!db.Execute(sql)) {
        return {"用户保存失败！\r\n" + db.m_strError, ui::MB_ICONERROR};
    }
    return {};
}

bool DeleteUser(CDataAccess& db, const std::string& name, std::string& error) {
    if (!db.Execute("delete from as01 where yhm=" + SqlQuoteText(name))) {
        error = db.m_strError;
        return false;
    }
    return true;
}

} // namespace admin
