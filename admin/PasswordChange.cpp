#include "admin/PasswordChange.h"

#include "admin/UserAccounts.h"
#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

namespace admin {
namespace {

// Whether exactly one row of the user holds the old password. Texts compare exactly here, not as the
// database compares them (without regard to case). A reporting unit's password stored before passwords
// were enciphered is its plain text.
bool OldPasswordMatches(CDataAccess& db, const PasswordChange& change, const std::string& table) {
    std::string cipher;
    // An empty text is never a cipher text (and the library would complain of it).
    const bool enciphered = !change.oldPassword.empty() && EncipherPassword(change.oldPassword, cipher);
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset("select yhmm from " + table + " where yhm=" + SqlQuoteText(change.user), rs)) {
        return false;
    }
    int matches = 0;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string stored = CFuncString::VariantToString(rs->GetCollect(0L));
        const bool match = (enciphered && stored == cipher) || (change.oldPassword.empty() && stored.empty()) ||
                           (change.reportClient && !stored.empty() && stored == change.oldPassword);
        matches += match ? 1 : 0;
    }
    rs->Close();
    return matches == 1;
}

} // namespace

PasswordOutcome ChangePassword(CDataAccess& db, const PasswordChange& change) {
    if (change.newPassword.empty() || change.confirmation.empty()) {
        return {kNewPasswordEmpty, ui::MB_ICONWARNING};
    }
    if (change.newPassword != change.confirmation) {
        return {kNewPasswordMismatch, ui::MB_ICONWARNING};
    }
    const std::string table = change.reportClient ? "ad01" : "as01";
    if (!OldPasswordMatches(db, change, table)) {
        return {kOldPasswordWrong, ui::MB_ICONWARNING};
    }
    std::string cipher;
    if (!EncipherPassword(change.newPassword, cipher)) {
        return {std::string(kPasswordChangeFailed) + kPasswordNotEnciphered, ui::MB_ICONERROR};
    }
    if (!db.Execute("update " + table + " set yhmm=" + SqlQuoteText(cipher) +
                    " where yhm=" + SqlQuoteText(change.user))) {
        return {kPasswordChangeFailed + db.m_strError, ui::MB_ICONERROR};
    }
    return {};
}

} // namespace admin
