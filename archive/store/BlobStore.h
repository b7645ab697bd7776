#pragma once

#include <cstddef>
#include <optional>
#include <string>

class CDataAccess;

// The files of archive records kept as AD03 rows: attachments of form cells and the pictures of scanned
// pages, read back by id. On a local database the row is written through a recordset; in network mode
// one blob request of the data channel carries the row and the bytes.
namespace archive {

// One attachment or page picture to store; every value is a text, as the columns hold them.
struct AttachmentRow {
    std::string strRid;  // the person of the archive
    std::string strWid;  // the archive
    std::string strPid;  // the form object the file belongs to
    std::string strId;   // the new file row's id
    std::string strWjm;  // file name
    std::string strBz;   // remark
    std::string strLrr;  // creator
    std::string strWjdx; // size text
    std::string strRq;   // date text
    std::string strPath; // the file on disk
};

// The bytes of AD03.SJ of the id: nothing when the query fails or no row has the id; an empty row
// gives an empty buffer.
std::optional<std::string> ReadImageBlob(CDataAccess& db, const std::string& id);

// Adds the file as a new AD03 row. False, with the reason, when the file is missing, unreadable, empty
// or larger than maxBytes (nothing is written or sent then), or when the row cannot be written.
bool StoreAttachmentFile(CDataAccess& db, const AttachmentRow& row, std::size_t maxBytes, std::string& error);

} // namespace archive
