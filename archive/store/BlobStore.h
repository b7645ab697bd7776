#pragma once

#include "platform/ado/core/Variant.h"

#include <memory>
#include <optional>
#include <string>

class CDataAccess;

namespace forms {
class ArchiveSession;
}

// The files of archive records kept as AD03 rows: attachments of form cells and the pictures of scanned
// pages, read back by id. They are written with their record, by the record store (forms/store).
namespace archive {

// The bytes of AD03.SJ of the id: nothing when the query fails or no row has the id; an empty row
// gives an empty buffer.
std::optional<std::string> ReadImageBlob(CDataAccess& db, const std::string& id);
// The same as the bytes the database handed over, shared and not copied (a scanned page's picture is some hundred
// kilobytes, read whenever a page is shown): null when the query fails or no row has the id.
std::shared_ptr<const ado::Bytes> ReadImageBytes(CDataAccess& db, const std::string& id);

// An attachment as its row keeps it: the stored file name and its bytes.
struct StoredFile {
    std::string name;  // WJM
    ado::Variant data; // SJ, bytes
};

// The attachment of the id; nothing when the query fails, no row has the id or the row holds no bytes.
std::optional<StoredFile> ReadStoredFile(CDataAccess& db, const std::string& id);

// The stored file name (WJM) of the id through the session's database, local or over the network; nothing
// when the query fails or no row has the id.
std::optional<std::string> StoredFileName(forms::ArchiveSession& session, const std::string& id);

} // namespace archive
