#pragma once

#include "forms/model/PagePictures.h"
#include "forms/store/RecordReads.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDataAccess;
class LongWork;

// A stored record as its opening reads it on a worker: the row with its document and, for a scanned record, page 1's
// picture decoded, so that the window's first paint shows the page.
struct RecordToOpen {
    bool queried = false;                      // false when the query failed, `error` saying why
    std::optional<forms::StoredRecord> stored; // none when no row has the id
    std::string error;
    forms::FirstPagePicture first;
};

// pictures: where a scanned record's pictures are read (null for another kind). The picture is read through the
// connection lent, which has just read the record, unless the pictures come through the data service.
RecordToOpen ReadRecordToOpen(CDataAccess& lent, const std::string& wid,
                              const std::shared_ptr<forms::StoredPictures>& pictures);

// A record's read begun before the window that opens it waits for it (the window builds itself meanwhile): `take`
// waits for the read under the opening's work and hands its result over, once.
struct RecordAhead {
    std::string wid;
    int kind = 0;
    std::function<RecordToOpen(LongWork&)> take;
};
