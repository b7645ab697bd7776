#include "admin/DataImport.h"

#include "admin/DataFile.h"
#include "admin/RowCopier.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/persons/TypedForms.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace admin {
namespace {

constexpr std::size_t kIdCardLength = 18;
constexpr const char* kSubmitted = "2";

// Number of characters (not bytes) of a UTF-8 text.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// The distinct values of the file's id column of the table, in the order read; false when they cannot
// be read.
bool ReadFileIds(CAdoDatabase& file, const std::string& table, std::vector<std::string>& ids) {
    const std::string column = table == "AD01" ? "ID" : "RID";
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!file.OpenRecordsetForward("SELECT " + column + " FROM " + table, rs)) {
        return false;
    }
    std::unordered_set<std::string> seen;
    while (!rs->IsEOF()) {
        std::string id = CFuncString::VariantToString(rs->GetCollect(0L));
        if (seen.insert(id).second) {
            ids.push_back(std::move(id));
        }
        if (!rs->MoveNext()) {
            return false;
        }
    }
    return true;
}

bool IdListQuery(const std::string& table, CAdoDatabase& file, std::string& query) {
    std::vector<std::string> ids;
    if (!ReadFileIds(file, table, ids)) {
        return false;
    }
    if (ids.empty()) {
        query = " WHERE 0=1";
    } else {
        query = std::string(table == "AD01" ? " WHERE ID IN (" : " WHERE RID IN (") + SqlQuotedList(ids) + ")";
    }
    return true;
}

class Import {
public:
    Import(CAdoDatabase& local, CAdoDatabase& file, ImportMode mode, std::string receivingUnitId,
           const IdCardLookup* lookup, const ProgressCallback& progress)
        : m_local(local), m_file(file), m_mode(mode), m_receivingUnitId(std::move(receivingUnitId)), m_lookup(lookup),
          m_progress(progress) {
        const std::string today = CFuncString::GetCurrentTimeString(false);
        m_today = today;
        m_year = today.substr(0, 4);
    }

    // Everything inside the caller's transaction; the error text, empty on success.
    std::string Run() {
        std::vector<std::string> deletions;
        std::string error = Deletions(deletions);
        if (!error.empty()) {
            return error;
        }
        for (const std::string& sql : deletions) {
            if (!m_local.m_pConnection->Execute(sql)) {
                return "错误原因:" + CAdoDatabase::ErrorCause(m_local.m_pConnection->GetLastError()) + "\nSQL:" + sql;
            }
        }
        if (m_mode == ImportMode::Report) {
            // Attachments have no declared key: the ones already here (by id) are kept and the file's
            // copies skipped, as a key would refuse them.
            std::vector<std::string> ids;
            m_local.QueryColumn("select ID from AD03", ids);
            m_attachmentIds.insert(ids.begin(), ids.end());
        }
        if (m_progress) {
            for (const char* table : kDataTables) {
                m_total += CFuncString::StringToInt(m_file.QueryValue("select count(*) from " + std::string(table)));
            }
        }
        for (const char* table : kDataTables) {
            error = CopyTable(table);
            if (!error.empty()) {
                return error;
            }
        }
        return Merge();
    }

private:
    std::string Deletions(std::vector<std::string>& deletions) {
        if (m_mode == ImportMode::Restore) {
            deletions = {"DELETE FROM AD01", "DELETE FROM AD02", "DELETE FROM AD03"};
            return {};
        }
        std::string persons;
        std::string records;
        if (!IdListQuery("AD01", m_file, persons) || !IdListQuery("AD02", m_file, records)) {
            return kOpenFailed;
        }
        deletions = {"DELETE FROM AD01" + persons, "delete from ad02" + records + " and nf=" + m_year};
        return {};
    }

    void Adjust(const std::string& table, const std::string& column, std::string& text) const {
        if (m_mode != ImportMode::Report) {
            return;
        }
        if (table == "AD02") {
            if (column == "SBZT") {
                text = kSubmitted;
            } else if (column == "NF") {
                text = m_year;
            } else if (column == "SBRQ") {
                text = m_today;
            }
        } else if (table == "AD01" && column == "PID" && text.empty()) {
            text = m_receivingUnitId;
        }
    }

    // A file person with the identity-card number of a local person under another id is that person.
    void DetectMerge(const ado::RecordsetPtr& row) {
        if (m_lookup == nullptr) {
            return;
        }
        const std::string id = CFuncString::VariantToString(row->GetCollect("ID"));
        // Taken in the form the program keeps numbers in: a sender's number typed with spaces or a lower-case x
        // is the same person's.
        const std::string idCard = persons::IdCardAsSearched(CFuncString::VariantToString(row->GetCollect("SFZ")));
        const std::string kind = CFuncString::VariantToString(row->GetCollect("LX"));
        if (kind != "1" || CharacterCount(idCard) != kIdCardLength) {
            return;
        }
        const std::string local = m_lookup->FindIdByIdCard(idCard);
        if (!local.empty() && local != id) {
            m_merges.emplace_back(local, id);
        }
    }

    bool SkipsAttachment(const ado::RecordsetPtr& row) {
        const std::string id = CFuncString::VariantToString(row->GetCollect("ID"));
        return !m_attachmentIds.insert(id).second;
    }

    std::string CopyTable(const std::string& table) {
        ado::RecordsetPtr from = ado::Recordset::Create();
        ado::RecordsetPtr to = ado::Recordset::Create();
        if (!m_file.OpenRecordsetForward("select * from " + table, from)) {
            return m_file.m_strError;
        }
        if (!m_local.OpenRecordset("select * from " + table + " where 1=0", to)) {
            return m_local.m_strError;
        }
        RowCopier copier;
        std::string error;
        if (!copier.Prepare(table, from, to, error)) {
            return error;
        }
        copier.SetAdjust([this, table](const std::string& column, std::string& text) { Adjust(table, column, text); });
        const bool report = m_mode == ImportMode::Report;
        for (; !from->IsEOF(); Advance(from, error)) {
            ++m_done;
            if (m_progress) {
                m_progress(m_done, m_total);
            }
            if (report && table == "AD01") {
                DetectMerge(from);
            }
            if (report && table == "AD03" && SkipsAttachment(from)) {
                continue;
            }
            if (!copier.Fill(error)) {
                to->CancelUpdate();
                return error;
            }
            if (!to->Update()) {
                const ado::Error refusal = to->GetLastError();
                to->CancelUpdate();
                // A report row the database refuses is left out and the import goes on; one whose key is there
                // already is the expected case, any other refusal (a rule of the database) is told afterwards.
                if (report && refusal.GetCode() == ado::kErrIntegrity) {
                    if (!KeyIsThere(table, copier.Key())) {
                        m_leftOut += (m_leftOut.empty() ? "" : "\r\n") +
                                     RowError(CauseText(refusal), copier.Table(), KeyColumnOf(table), copier.Key());
                    }
                    continue;
                }
                return RowError(CauseText(refusal), copier.Table(), KeyColumnOf(table), copier.Key());
            }
        }
        return error;
    }

    // Whether the table holds a row of the key: the one refusal a report import passes over.
    bool KeyIsThere(const std::string& table, const std::string& key) {
        const char* column = KeyColumnOf(table);
        return column != nullptr && *column != '\0' &&
               m_local.QueryValue("select count(*) from " + table + " where " + column + "=" + SqlQuoteText(key)) !=
                   "0";
    }

    // Moves to the next row; a row that cannot be read ends the rows with its error.
    static void Advance(const ado::RecordsetPtr& rs, std::string& error) {
        if (!rs->MoveNext()) {
            error = CauseText(rs->GetLastError());
        }
    }

    std::string Merge() {
        for (const auto& [local, fromFile] : m_merges) {
            const std::string statements[] = {
                "delete from ad01 where id=" + SqlQuoteText(local),
                "update ad02 set rid=" + SqlQuoteText(fromFile) + " where rid=" + SqlQuoteText(local),
                "update ad03 set rid=" + SqlQuoteText(fromFile) + " where rid=" + SqlQuoteText(local),
            };
            for (const std::string& sql : statements) {
                if (!m_local.m_pConnection->Execute(sql)) {
                    return RowError(CauseText(m_local.m_pConnection->GetLastError()), "AD01", "ID", local);
                }
            }
        }
        return {};
    }

    CAdoDatabase& m_local;
    CAdoDatabase& m_file;
    ImportMode m_mode;
    std::string m_receivingUnitId;
    const IdCardLookup* m_lookup;
    const ProgressCallback& m_progress;
    std::string m_year;
    std::string m_today;
    long m_done = 0;
    long m_total = 0;
    std::vector<std::pair<std::string, std::string>> m_merges; // (local id, file id)
    std::string m_leftOut; // the report rows the database refused for another cause than their key

public:
    const std::string& LeftOut() const { return m_leftOut; }

private:
    std::unordered_set<std::string> m_attachmentIds;
};

} // namespace

std::string BuildIdListQuery(const std::string& table, CAdoDatabase& file) {
    std::string query;
    return IdListQuery(table, file, query) ? query : " WHERE 0=1";
}

std::string ImportDataFile(CAdoDatabase& local, ImportMode mode, const std::string& path,
                           const std::string& receivingUnitId, const IdCardLookup* lookup,
                           const ProgressCallback& progress, std::string* leftOut) {
    DataFileReader reader;
    if (!reader.Open(path, true)) {
        return reader.GetError();
    }
    const ado::ConnectionPtr connection = local.m_pConnection;
    if (!connection || !connection->BeginTrans()) {
        return connection ? CauseText(connection->GetLastError()) : std::string(kOpenFailed);
    }
    Import import(local, reader.Database(), mode, receivingUnitId, lookup, progress);
    std::string error = import.Run();
    if (error.empty() && !connection->CommitTrans()) {
        error = CauseText(connection->GetLastError());
    }
    if (error.empty() && leftOut != nullptr) {
        *leftOut = import.LeftOut();
    }
    if (!error.empty() && connection->InTransaction()) {
        // The failure above is the one told; a roll-back that fails as well still commits nothing.
        (void)connection->RollbackTrans();
    }
    return error;
}

} // namespace admin
