#pragma once

#include "common/db/RecordRows.h"
#include "forms/hooks/ArchiveSession.h"
#include "forms/store/ArchiveRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// The one store of archive records, whatever road made them: writes the AD02 row of a record with the
// document file as its blob, together with what goes in with it. A record goes in whole: on a local
// database the delete of the old row, the statements, the new row and its pictures and attachments run
// in one transaction, so a failure keeps the old row and writes nothing; in network mode the same rows
// travel in one record request of the data channel and the data service writes them through the same
// transaction (CDataAccess::WriteRecord, ApplyBlobWrite). A file that cannot be read is never written nor sent.
namespace forms {

// The largest document, picture or attachment that is stored.
inline constexpr std::size_t kMaxArchiveFileBytes = std::size_t{512} << 20;

// What a record writes besides its row.
struct RecordExtras {
    // AD03 rows of the record (its page pictures and the files of its attachment cells): RID and WID are
    // the record's.
    std::vector<AttachmentFile> files;
    // Run after the old row is deleted and before the rows are added: the marks the record sets on the
    // person's other records, the deletes of the attachments removed from its cells.
    std::vector<std::string> statements;
};

enum class StoreFailure {
    None,
    FileUnreadable, // the document file, a picture or an attachment could not be read: nothing was written
    Database,       // the database or the data channel refused the record: the old row stays
};

struct StoreOutcome {
    StoreFailure failure = StoreFailure::None;
    // The cause shown to the user: "文件打开失败" (with the file's path), "错误原因：" and the
    // database's description, or the data channel's error text.
    std::string error;

    bool Stored() const { return failure == StoreFailure::None; }
};

// The document a record stores: its bytes as they were made (a form document), or the file that holds
// them (an office or PDF document, an imported file).
struct RecordDocument {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string path;
};

// Stores the record with its document: the CRC (wcrc) is taken from the very bytes stored. The monitor,
// when given, hears of every file read and every row written.
StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const RecordDocument& document,
                             const RecordExtras& extras = {}, ui::WorkMonitor* monitor = nullptr);
StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path,
                             const RecordExtras& extras = {}, ui::WorkMonitor* monitor = nullptr);

} // namespace forms
