#pragma once

#include "forms/store/ArchiveRecord.h"

#include <optional>
#include <string>

class CDataAccess;

// The reads that open an archive record in the form view: the stored record itself, the template a new record
// starts from, and the document of an earlier record whose values a new one takes over. Each answers false when
// its query fails (the database keeps why) and leaves its result empty when no row has the id.
namespace forms {

struct StoredRecord {
    ArchiveRecord row;    // every column read but WID and SJ
    std::string document; // SJ
};

struct TemplateRow {
    std::string tid;
    std::string tcrc;
    std::string document; // SJ
};

bool ReadStoredRecord(CDataAccess& db, const std::string& wid, std::optional<StoredRecord>& record);
bool ReadTemplateRow(CDataAccess& db, const std::string& tid, std::optional<TemplateRow>& row);
bool ReadRecordDocument(CDataAccess& db, const std::string& wid, std::optional<std::string>& document);

} // namespace forms
