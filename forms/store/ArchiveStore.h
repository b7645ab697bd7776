#pragma once

#include "forms/store/ArchiveRecord.h"

#include <cstddef>
#include <string>

class CDataAccess;

// Writes the AD02 row of an archive record with the document file as its blob. On a local database
// the delete of the old row and the insert of the new one run in one transaction, so a failure keeps
// the old row; in network mode both travel in one blob request of the data channel. A file that cannot
// be read is never written nor sent.
namespace forms {

// The largest document that is stored.
inline constexpr std::size_t kMaxArchiveFileBytes = std::size_t{512} << 20;

enum class StoreFailure {
    None,
    FileUnreadable, // the document file could not be read: nothing was written
    Database,       // the database or the data channel refused the row: the old row stays
};

struct StoreOutcome {
    StoreFailure failure = StoreFailure::None;
    // The cause shown to the user: "文件打开失败", "错误原因：" and the database's description, or the
    // data channel's error text.
    std::string error;

    bool Stored() const { return failure == StoreFailure::None; }
};

StoreOutcome StoreArchiveRow(CDataAccess& db, const ArchiveRecord& record, const std::string& path);

// "delete from ad02 where wid='<wid>'", the id quoted.
std::string DeleteArchiveStatement(const std::string& wid);

} // namespace forms
