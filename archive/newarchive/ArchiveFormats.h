#pragma once

#include <string>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// The statements of the form-name management of the file-based kinds (AT01 rows with LX 1 to 4, no
// template document). Names go through the quoting helper.
namespace newarchive {

// The kind that a row of the kind buttons selects: "1.JPG" 1, "2.DOC" 3, "3.XLS" 2, "4.PDF" 4.
int KindOfFormatButton(int row);
const std::vector<std::string>& FormatButtonCaptions();

std::string HighestOrderStatement(int kind);
std::string InsertFormatStatement(int order, const std::string& tid, const std::string& name, int kind);
std::string RenameFormatStatement(const std::string& tid, const std::string& name);
// Deletes the name; its archives keep their own names and lose the template id.
std::vector<std::string> DeleteFormatStatements(const std::string& tid);
// Swaps the places of the row and its neighbour (the row above for up, below for down).
std::vector<std::string> MoveFormatStatements(const std::string& tid, const std::string& neighbourTid, bool up);

// The form names of the scanned, Excel and Word kinds made anew: the rows of kinds 1 to 3 go, and each kind gets
// the four standing names, numbered from 1, each under a new id. One batch.
std::vector<std::string> StandingFormatStatements();

// The jobs of the form-name management, each false when the database refused (the cause in its error text).
// A new name goes last among its kind's.
[[nodiscard]] bool AddFormat(CDataAccess& db, int kind, const std::string& name);
[[nodiscard]] bool RenameFormat(CDataAccess& db, const std::string& tid, const std::string& name);
[[nodiscard]] bool DeleteFormat(CDataAccess& db, const std::string& tid, ui::WorkMonitor& monitor);
[[nodiscard]] bool MoveFormat(CDataAccess& db, const std::string& tid, const std::string& neighbourTid, bool up);
[[nodiscard]] bool RenewStandingFormats(CDataAccess& db);

} // namespace newarchive
