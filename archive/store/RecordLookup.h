#pragma once

#include <optional>
#include <string>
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

// The record an offline archive file opens on: the first in file-name order, with the name of its person.
struct OfflineRecord {
    std::string personId;
    std::string personName;
    std::string wid;
};
// Nothing when the file holds no record of a person it holds, or cannot be read.
std::optional<OfflineRecord> FirstOfflineRecord(CDataAccess& db);

} // namespace archive
