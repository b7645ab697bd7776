#pragma once

#include "archive/AutoImport.h"

#include <cstddef>
#include <string>

class CDataAccess;

// Stores a Word, Excel or PDF document as the AD02 record of a person, the file's bytes as its document:
// on a local database the old row of the id is deleted and the new one written in one transaction; in
// network mode both travel in one blob request. A file that cannot be read is neither written nor sent.
namespace archive {

inline constexpr std::size_t kMaxDocumentBytes = std::size_t{512} << 20;
inline constexpr const char* kDocumentUnreadable = "文件打开失败";

// False with the message to show: kDocumentUnreadable, or "错误原因：" and the database's cause.
bool StoreDocumentRecord(CDataAccess& db, const AutoImportDocument& document, const std::string& user,
                         std::string& error);

} // namespace archive
