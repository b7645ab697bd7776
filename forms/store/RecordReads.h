#pragma once

#include "forms/model/PagePictures.h"
#include "forms/store/ArchiveRecord.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Page 1's picture read and decoded with its record, on the record's worker, so that the opening hands both to the
// window in one go and the window's first paint shows the page: the file id of the picture of the document's first
// page (empty when that page is no picture page) and the picture, null with the reason when it cannot be had.
struct FirstPagePicture {
    std::string fileId;
    QImage decoded;
    std::string reason;
};
// read: the picture's bytes by their file id, null with the reason when they cannot be had.
FirstPagePicture ReadFirstPagePicture(std::string_view document,
                                      const std::function<PictureBytes(const std::string&, std::string&)>& read);

} // namespace forms
