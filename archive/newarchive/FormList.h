#pragma once

#include <string>
#include <vector>

class CDataAccess;

// The form names of one archive kind (AT01 rows with that LX) as the new-archive dialogs list them:
// "01." + name, "02." + name, ... in XH order. That numbered text becomes the new archive's WJM.
namespace newarchive {

// A new archive of the scanned, Word, Excel or PDF kind needs one of its kind's forms; until an administrator
// names them, the dialog's list is empty, and this says where they are named.
// Said, with the database's reason after it, when the list of forms cannot be read: an empty list would
// look like a system with no forms of the kind.
inline constexpr const char* kFormListUnread = "档案格式列表读取失败！";
inline constexpr const char* kNoFormNamed =
    "没有可选的档案表格！请先由管理员在“表格管理 → 表格名称管理(其它格式)”中添加此类档案的表格名称。";

struct FormListRow {
    std::string tid;
    std::string text; // numbered name
    std::string name; // TMC as stored
};

std::string FormListStatement(int kind);
// "01", "02", ... "10", "100": at least two digits.
std::string NumberedFormName(int n, const std::string& name);
// The rows; false (the database keeps its error) when the statement fails.
[[nodiscard]] bool LoadFormList(CDataAccess& db, int kind, std::vector<FormListRow>& rows);

// The years of the person's stored archives, newest first.
std::string StoredYearsStatement(const std::string& personId);
// The archive of the template, year and person whose cells a new form takes over; empty when the year
// is not a number (nothing is asked then).
std::string CopySourceStatement(const std::string& templateId, const std::string& year, const std::string& personId);

// The years the statement gives, as the year box lists them; none when it cannot be read.
std::vector<std::string> StoredYears(CDataAccess& db, const std::string& personId);
// The id of the copy source; empty when the year is not a number, the person has none or it cannot be read.
std::string CopySourceWid(CDataAccess& db, const std::string& templateId, const std::string& year,
                          const std::string& personId);

} // namespace newarchive
