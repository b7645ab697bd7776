#include "app/login/LoginCheck.h"

#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/persons/PersonPassword.h"

#include <optional>

namespace login {
namespace {

constexpr int kReportClientRights = 63;

std::optional<std::string> Encipher(const std::string& password) {
    return StoredPasswordOf(password);
}

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

// The first row of the user whose stored password is exactly the expected text. The database compares
// texts without regard to case; a password is compared exactly.
ado::RecordsetPtr FindUserRow(CDataAccess& db, const char* statement, const std::string& userName,
                              const std::string& storedPassword) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    const std::string sql =
        FillSqlTemplate(statement, {{"yhm", SqlEscapeText(userName)}, {"yhmm", SqlEscapeText(storedPassword)}});
    if (!db.OpenRecordset(sql, rs)) {
        return nullptr;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        if (TextOf(rs, "yhmm") == storedPassword) {
            return rs;
        }
    }
    rs->Close();
    return nullptr;
}

// The first unit row of the login name whose stored password is the typed text itself.
ado::RecordsetPtr FindPlainPasswordRow(CDataAccess& db, const std::string& userName, const std::string& password) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select * from ad01 where yhm=" + SqlQuoteText(userName), rs)) {
        return nullptr;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        if (TextOf(rs, "yhmm") == password) {
            return rs;
        }
    }
    rs->Close();
    return nullptr;
}

bool CheckSystemUser(CVELMApp& app, CDataAccess& db, const std::string& userName, const std::string& password) {
    const std::optional<std::string> cipher = Encipher(password);
    if (!cipher) {
        return false;
    }
    ado::RecordsetPtr row =
        FindUserRow(db, "select * from as01 where yhm='#yhm#' and yhmm='#yhmm#'", userName, *cipher);
    if (!row) {
        return false;
    }
    app.m_strLoginUser = userName;
    app.m_strLoginPassword = password;
    app.m_iRights = CFuncString::StringToInt(TextOf(row, "qx"));
    CFuncString::SplitString(TextOf(row, "mbqx"), ',', app.m_arrTemplateRights);
    row->Close();
    return true;
}

bool CheckReportingUnit(CVELMApp& app, CDataAccess& db, const std::string& userName, const std::string& password,
                        std::string& message) {
    static constexpr const char* kStatement = "select * from ad01 where yhm='#yhm#' and yhmm='#yhmm#'";
    const std::optional<std::string> cipher = Encipher(password);
    if (!cipher) {
        return false;
    }
    ado::RecordsetPtr row = FindUserRow(db, kStatement, userName, *cipher);
    if (!row) {
        // A unit password stored before passwords were enciphered is accepted once as typed and
        // enciphered now. It is compared here: a typed password never goes into a statement, which in
        // network mode would carry it over the wire. When it cannot be stored enciphered, the plain one
        // would stay valid for good: the login fails with the database's reason.
        row = FindPlainPasswordRow(db, userName, password);
        if (!row) {
            return false;
        }
        if (!db.Execute(
                FillSqlTemplate("update ad01 set yhmm='#yhmm#' where id='#id#'",
                                {{"yhmm", SqlEscapeText(*cipher)}, {"id", SqlEscapeText(TextOf(row, "id"))}}))) {
            message = db.m_strError.empty() ? std::string(kWrongLogin) : db.m_strError;
            row->Close();
            return false;
        }
    }
    app.m_strLoginUser = userName;
    app.m_strLoginPassword = password;
    app.m_strReportUnitId = TextOf(row, "id");
    app.m_iRights = kReportClientRights;
    row->Close();
    return true;
}

} // namespace

std::string CheckLogin(CVELMApp& app, const std::string& userName, const std::string& password) {
    // Only offered as the name at the next login; a name that cannot be kept leaves the one stored before.
    (void)app.WriteProfileString(shell::kSettings, shell::kUserName, userName);
    if (app.m_pDataAccess == nullptr) {
        return kWrongLogin;
    }
    std::string message = kWrongLogin;
    const bool ok = app.m_bReportClient == 0 ? CheckSystemUser(app, *app.m_pDataAccess, userName, password)
                                             : CheckReportingUnit(app, *app.m_pDataAccess, userName, password, message);
    return ok ? std::string() : message;
}

bool IsAdminPassword(CDataAccess& db, const std::string& password) {
    const std::optional<std::string> cipher = Encipher(password);
    if (!cipher) {
        return false;
    }
    ado::RecordsetPtr row = FindUserRow(db, "select * from as01 where yhm='admin' and yhmm='#yhmm#'", "admin", *cipher);
    if (!row) {
        return false;
    }
    row->Close();
    return true;
}

bool IsOfflineFilePassword(CDataAccess& db, const std::string& password) {
    const std::optional<std::string> cipher = Encipher(password);
    if (!cipher) {
        return false;
    }
    // Exactly one row of "admin" carries the password, compared exactly.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select yhmm from as01 where yhm='admin' and yhmm=" + SqlQuoteText(*cipher), rs)) {
        return false;
    }
    int matches = 0;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        matches += TextOf(rs, "yhmm") == *cipher ? 1 : 0;
    }
    rs->Close();
    return matches == 1;
}

} // namespace login
