#pragma once

#include <optional>
#include <string>

class CDataAccess;

// The files of archive records kept as AD03 rows: attachments of form cells and the pictures of scanned
// pages, read back by id. They are written with their record, by the record store (forms/store).
namespace archive {

// The bytes of AD03.SJ of the id: nothing when the query fails or no row has the id; an empty row
// gives an empty buffer.
std::optional<std::string> ReadImageBlob(CDataAccess& db, const std::string& id);

} // namespace archive
