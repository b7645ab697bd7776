#pragma once

#include "admin/Progress.h"

#include <string>
#include <vector>

class CAdoDatabase;

namespace admin {

class DataFileWriter;

inline constexpr const char* kPasswordNotStored = "错误原因：密码无法加密保存！";

// Copies the rows of AD01, AD02 and AD03 of the system database into the new data file and puts the
// file in its place: every row without ids, else the AD01 rows of the ids and the AD02 and AD03 rows of
// the persons among them. Exactly one id becomes the file's root; a password is stored, enciphered, as
// the password of the file's "admin". Rows are read one at a time. Answers the error text, empty on
// success; on a failure nothing of the new file remains and the target is untouched.
std::string ExportDataFile(CAdoDatabase& source, DataFileWriter& file, const std::vector<std::string>& ids,
                           const ProgressCallback& progress, const std::string& password);

} // namespace admin
