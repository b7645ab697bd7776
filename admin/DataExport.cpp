/*
 * Fills a new data file with rows of the system database and has the writer put it in place. The
 * writer must have made its private copy with Create beforehand, since Open fails without one.
 * ExportDataFile then opens that copy and wraps CopyRows in a transaction; CopyRows runs CopyTable
 * for each exchanged table and afterwards adjusts the root row and the admin password. Errors
 * travel upwards as text, and an empty text lets the next step run.
 */
#include "admin/DataExport.h"

#include "admin/DataFile.h"
#include "admin/RowCopier.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <optional>

namespace admin {
namespace {

// " where id in (...)" for AD01, " where rid in (...)" for the archive tables; empty without ids.
std::string IdFilter(const std::string& table, const std::string& idList) {
    if (idList.empty()) {
        return {};
    }
    return std::string(table == "AD01" ? " where id in (" : " where rid in (") + idList + ")";
}

// Copies the table's rows; the error text, empty on success.
std::string CopyTable(CAdoDatabase& source, CAdoDatabase& file, const std::string& table, const std::string& idList,
                      long& done, long total, const ProgressCallback& progress) {
    ado::RecordsetPtr from = ado::Recordset::Create();
    ado::RecordsetPtr to = ado::Recordset::Create();
    if (!source.OpenRecordsetForward("select * from " + table + IdFilter(table, idList), from)) {
        return source.m_strError;
    }
    // The condition 1=0 matches no row: the recordset brings only the table's columns and serves
    // for adding rows.
    if (!file.OpenRecordset("select * from " + table + " where 1=0", to)) {
        return file.m_strError;
    }
    RowCopier copier;
    std::string error;
    if (!copier.Prepare(table, from, to, error)) {
        return error;
    }
    while (!from->IsEOF()) {
        // The count is the caller's and runs on across the tables: with 2, 5 and 3 rows, the first
        // row of the second table reports 3 of 10.
        ++done;
        if (progress) {
            progress(done, total);
        }
        if (!copier.Fill(error)) {
            to->CancelUpdate();
            return error;
        }
        if (!to->Update()) {
            // The cause is read before CancelUpdate, while the last error is still that of the
            // refused Update.
            error = RowError(CauseText(to->GetLastError()), copier.Table(), KeyColumnOf(table), copier.Key());
            to->CancelUpdate();
            return error;
        }
        if (!from->MoveNext()) {
            return CauseText(from->GetLastError());
        }
    }
    return {};
}

std::string CopyRows(CAdoDatabase& source, CAdoDatabase& file, const std::vector<std::string>& ids,
                     const ProgressCallback& progress, const std::string& password) {
    const std::string idList = SqlQuotedList(ids);
    long total = 0;
    // The counting costs one query per table, so it is done only when someone watches; otherwise
    // the total stays 0 and is never used.
    if (progress) {
        for (const char* table : kDataTables) {
            total += CFuncString::StringToInt(
                source.QueryValue("select count(*) from " + std::string(table) + IdFilter(table, idList)));
        }
    }
    long done = 0;
    for (const char* table : kDataTables) {
        const std::string error = CopyTable(source, file, table, idList, done, total, progress);
        if (!error.empty()) {
            return error;
        }
    }
    // A single exported row loses its parent id, in the new file only, because that parent is not
    // exported with it. With two or more ids the parent ids stay as copied.
    if (ids.size() == 1 && !file.Execute("update ad01 set pid='' where id=" + SqlQuoteText(ids.front()))) {
        return file.m_strError;
    }
    if (!password.empty()) {
        // The typed password is stored enciphered, never as it stands: a text that already is a cipher
        // text would come back unchanged.
        const std::optional<std::string> cipher =
            Encrypt_TextEncrypt(password, crypto::BuiltInSecret(crypto::Secret::TextKey));
        if (!cipher || cipher->empty() || *cipher == password) {
            return kPasswordNotStored;
        }
        // AS01 is not among the copied tables, so this changes the new file's own row and not one
        // taken from the source.
        if (!file.Execute("update as01 set yhmm=" + SqlQuoteText(*cipher) + " where yhm='admin'")) {
            return file.m_strError;
        }
    }
    return {};
}

} // namespace

std::string ExportDataFile(CAdoDatabase& source, DataFileWriter& file, const std::vector<std::string>& ids,
                           const ProgressCallback& progress, const std::string& password) {
    std::string error;
    if (!file.Open(error)) {
        file.Discard();
        return error;
    }
    CAdoDatabase& target = file.Database();
    // The rows go into the new file in one transaction: one write of the journal, not one per row.
    if (!target.m_pConnection->BeginTrans()) {
        error = CauseText(target.m_pConnection->GetLastError());
        file.Discard();
        return error;
    }
    error = CopyRows(source, target, ids, progress, password);
    // The transaction must end before file.Commit, which closes the database and enciphers the
    // file as it lies on the disk.
    if (error.empty() && !target.m_pConnection->CommitTrans()) {
        error = CauseText(target.m_pConnection->GetLastError());
    }
    if (!error.empty()) {
        // No roll-back is needed: Discard closes the database and deletes the private copy with
        // whatever was written to it.
        file.Discard();
        return error;
    }
    // No Discard follows a failure here, since Commit itself drops the private copy whether or not
    // the target could be written.
    if (!file.Commit(error)) {
        return error;
    }
    return {};
}

} // namespace admin
