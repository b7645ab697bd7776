#pragma once

#include "common/db/PreparedRead.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

// Look-ups of single facts of the archive records (AD02 rows) by their id, for the windows that open, count
// or list records.
namespace archive {

// The record's kind (LX: form, scanned pages, Excel, Word, PDF); 0 when there is no such row.
int RecordKindOf(CDataAccess& db, const std::string& wid);
// The id of the unit or person the record belongs to (RID); empty when there is no such row.
std::string RecordOwnerOf(CDataAccess& db, const std::string& wid);
// The ids of every record, in the table's order. False with the database's error text.
bool ListRecordIds(CDataAccess& db, std::vector<std::string>& wids, std::string& error);

// Records' owners and stored documents read one after the other by their ids, with one query kept for them
// all: a database of its own prepares it once, and hands the document over where it holds it.
class RecordDocumentReader {
public:
    explicit RecordDocumentReader(CDataAccess& db);
    ~RecordDocumentReader();
    RecordDocumentReader(const RecordDocumentReader&) = delete;
    RecordDocumentReader& operator=(const RecordDocumentReader&) = delete;

    // Reads the record; false with the database's error text when its row cannot be read.
    [[nodiscard]] bool Read(const std::string& wid, std::string& error);
    // False: no row of the id (deleted meanwhile).
    bool Found() const { return m_found; }
    const std::string& Owner() const { return m_rid; } // RID
    // The stored document (SJ) as the database hands it over, valid until the next Read or Finish; empty when the
    // record holds no bytes.
    std::string_view Document() const { return m_document; }
    // Done with the document: the database's read of it ends (a read left open would hold its file beside the
    // writes that follow).
    void Finish();

private:
    CDataAccess& m_db;
    std::unique_ptr<PreparedRead> m_query;
    bool m_found = false;
    std::string m_rid;
    std::string_view m_document;
};

// The record an offline archive file opens on: the first in file-name order, with the name of its person.
struct OfflineRecord {
    std::string personId;
    std::string personName;
    std::string wid;
};
// Nothing when the file holds no record of a person it holds, or cannot be read.
std::optional<OfflineRecord> FirstOfflineRecord(CDataAccess& db);

} // namespace archive
