/*
 * Checks a typed name and password against the user rows of as01 and ad01. Each check of a typed
 * password first turns it into its stored form with StoredPasswordOf and fails when that yields
 * nothing; a query then narrows the rows, and a loop here compares the password column exactly.
 * The two helpers that find a row return its recordset still open and positioned on the match, so
 * the caller reads its other columns and then closes it. CheckReportingUnit is the one check that
 * also writes.
 */
#include "admin/UserLogin.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/persons/PersonPassword.h"

namespace admin {
namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

// The first row of the user whose stored password is exactly the expected text.
ado::RecordsetPtr FindUserRow(CDataAccess& db, const char* statement, const std::string& userName,
                              const std::string& storedPassword) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    const std::string sql =
        FillSqlTemplate(statement, {{"yhm", SqlEscapeText(userName)}, {"yhmm", SqlEscapeText(storedPassword)}});
    // A query that fails looks the same to the caller as a user who is not there: both give
    // nullptr.
    if (!db.OpenRecordset(sql, rs)) {
        return nullptr;
    }
    // The statement can return rows that differ from the expected text only in case, so the first
    // row is not taken on trust. With "aB" and "ab" stored and "ab" expected, the loop passes the
    // first and stops at the second.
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

} // namespace

std::optional<SystemUser> CheckSystemUser(CDataAccess& db, const std::string& userName, const std::string& password) {
    const std::optional<std::string> cipher = StoredPasswordOf(password);
    if (!cipher) {
        return std::nullopt;
    }
    ado::RecordsetPtr row =
        FindUserRow(db, "select * from as01 where yhm='#yhm#' and yhmm='#yhmm#'", userName, *cipher);
    if (!row) {
        return std::nullopt;
    }
    SystemUser user;
    user.rights = CFuncString::StringToInt(TextOf(row, "qx"));
    CFuncString::SplitString(TextOf(row, "mbqx"), ',', user.templateRights);
    row->Close();
    return user;
}

bool CheckReportingUnit(CDataAccess& db, const std::string& userName, const std::string& password, std::string& unitId,
                        std::string& error) {
    static constexpr const char* kStatement = "select * from ad01 where yhm='#yhm#' and yhmm='#yhmm#'";
    const std::optional<std::string> cipher = StoredPasswordOf(password);
    if (!cipher) {
        // Leaves error as the caller passed it, as a wrong password does; only the failed update
        // below fills it.
        return false;
    }
    ado::RecordsetPtr row = FindUserRow(db, kStatement, userName, *cipher);
    if (!row) {
        // The plain password is compared here: a typed password never goes into a statement, which in network
        // mode would carry it over the wire.
        row = FindPlainPasswordRow(db, userName, password);
        if (!row) {
            return false;
        }
        // The cipher text has to be stored before the login is granted; from then on the first
        // query finds the row and this branch is not entered. The update goes by id, so another
        // unit with the same login name keeps its own password.
        if (!db.Execute(
                FillSqlTemplate("update ad01 set yhmm='#yhmm#' where id='#id#'",
                                {{"yhmm", SqlEscapeText(*cipher)}, {"id", SqlEscapeText(TextOf(row, "id"))}}))) {
            error = db.m_strError;
            row->Close();
            return false;
        }
    }
    // Both ways in arrive here with row open on the matched unit, so the id can still be read
    // before the close.
    unitId = TextOf(row, "id");
    row->Close();
    return true;
}

bool IsAdminPassword(CDataAccess& db, const std::string& password) {
    const std::optional<std::string> cipher = StoredPasswordOf(password);
    if (!cipher) {
        return false;
    }
    // The name is fixed in the statement, which has no #yhm# mark; the "admin" argument only
    // satisfies the helper's signature.
    ado::RecordsetPtr row = FindUserRow(db, "select * from as01 where yhm='admin' and yhmm='#yhmm#'", "admin", *cipher);
    if (!row) {
        return false;
    }
    row->Close();
    return true;
}

bool IsOfflineFilePassword(CDataAccess& db, const std::string& password) {
    const std::optional<std::string> cipher = StoredPasswordOf(password);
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
        // Rows that match only without regard to case are read but not counted. Two exact rows
        // give 2 and the check fails, where IsAdminPassword would accept the first of them.
        matches += TextOf(rs, "yhmm") == *cipher ? 1 : 0;
    }
    rs->Close();
    return matches == 1;
}

bool AdminHasPassword(CDataAccess& db) {
    return !db.QueryValue("select yhmm from as01 where yhm='admin'").empty();
}

} // namespace admin
