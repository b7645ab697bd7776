#pragma once

#include <string>
#include <vector>

class CDataAccess;

// The form names of one archive kind (AT01 rows with that LX) as the new-archive dialogs list them:
// "01." + name, "02." + name, ... in XH order. That numbered text becomes the new archive's WJM.
namespace newarchive {

struct FormListRow {
    std::string tid;
    std::string text; // numbered name
    std::string name; // TMC as stored
};

std::string FormListStatement(int kind);
// "01", "02", ... "10", "100": at least two digits.
std::string NumberedFormName(int n, const std::string& name);
// The rows; false (the database keeps its error) when the statement fails.
bool LoadFormList(CDataAccess& db, int kind, std::vector<FormListRow>& rows);

// The years of the person's stored archives, newest first.
std::string StoredYearsStatement(const std::string& personId);
// The archive of the template, year and person whose cells a new form takes over; empty when the year
// is not a number (nothing is asked then).
std::string CopySourceStatement(const std::string& templateId, const std::string& year, const std::string& personId);

} // namespace newarchive
