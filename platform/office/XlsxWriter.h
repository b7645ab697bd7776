#pragma once

#include "platform/office/Workbook.h"

#include <string>

// Writes rows of texts as one worksheet of a new .xlsx workbook; every cell is a text cell.
namespace office {

// False with the reason when the file cannot be written (the file is then not left half written).
bool WriteXlsx(const std::string& path, const std::string& sheetName, const Rows& rows, std::string& error);

} // namespace office
