#pragma once

#include "forms/draw/ItemRecords.h"

#include <string>

namespace forms {

// One row of a cell's attachment list: row 0 is the header, the others are files kept in AD03 under the
// cell's second id. Not part of the cell's record.
struct AttachmentRow {
    // Set each time the list is drawn: the click area that opens the file, and its button.
    Rect rowRect;
    Rect buttonRect;
    std::string fileName;    // WJM
    std::string remark;      // BZ
    std::string creator;     // LRR
    std::string size;        // WJDX
    std::string date;        // RQ
    std::string fileId;      // ID, empty while the file is not stored
    std::string pendingFile; // local path of a file chosen but not stored yet

    static AttachmentRow Header() { return {{}, {}, "文件名", "备注", "创建人", "大小", "创建时间", {}, {}}; }
};

} // namespace forms
