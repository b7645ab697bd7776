#pragma once

#include "org/tree/OrgNode.h"
#include "platform/office/Workbook.h"
#include "platform/office/XlsxReader.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

// The batch import of departments and persons from the rows of the import sheet. Row 1 holds the titles;
// every later row is a department (column A filled: a new unit of that name, whatever else the row holds;
// a person written on it is listed among the rows not imported) or a person of the department above it.
// Blank rows are skipped. Each row is stored on its own; a refused row never stops the others. Person rows pass the
// person dialog's rules first (the name, edition 8's fields, texts that can be kept, a free login user
// name); the persons of a refused department are refused with it. Added rows become nodes of the tree
// through the target.
namespace persons {

// The sheet's name and its 22 column titles.
inline constexpr const char* kImportSheetName = "基本情况表";
const std::vector<std::string>& ImportColumnTitles();
inline constexpr const char* kFailedReasonTitle = "未导入原因";
inline constexpr const char* kDepartmentRefused = "部门未导入";
inline constexpr const char* kPersonOnDepartmentRow = "部门行上填写的人员未导入：请把人员写在部门行下面的行中";
// The most rows the import takes from a workbook's sheet.
inline constexpr int kMaxImportRows = 65536;

// The field a title heads (0 for "部门" to 21 for "密码"), -1 for none. Titles match as clerks write them:
// spaces, ideographic spaces and line breaks inside are left out ("姓  名", "出生⏎日期"), and the usual
// other names of a column stand for its title ("身份证号码" for "身份证", "出生年月" for "出生日期").
int FieldOfTitle(std::string_view title);

// The rows of a workbook's sheet as the import takes them. The title row is found by its titles (the
// first of the top kTitleSearchRows rows that holds two of them or more) and each field is taken from the
// column its title heads, so that a caption above the titles, an empty first column or columns in
// another order are read into the right fields.
inline constexpr int kTitleSearchRows = 20;
struct PlacedRows {
    office::Rows rows;                      // the titles, then every row below the file's title row
    int titleRow = 0;                       // the file's row taken as the titles, counted from 1
    std::vector<std::string> unknownTitles; // titles of the file that head no field, in their order
    office::CellFlaws flaws;                // flawed cells by their place in rows (row 1 the titles, field + 1)
};
// nullopt when no row holds the titles. The tick is called between rows.
std::optional<PlacedRows> PlaceImportRows(const office::Sheet& sheet, const std::function<void()>& tick = {});

// A workbook file as the import reads it: the sheet named "基本情况表" when there is one, else the first
// visible sheet whose top rows hold the titles; of that sheet only.
struct ImportWorkbook {
    office::XlsxReadResult read; // not ok: the file could not be read, and why
    std::size_t sheetCount = 0;
    std::string sheetName;            // the sheet read
    std::optional<PlacedRows> placed; // none when no sheet holds the titles
};
ImportWorkbook ReadImportWorkbook(const std::string& path, const std::function<void()>& tick = {});

// The tree the import adds to: the tree panel in the program, a plain model in tests and benchmarks.
class ImportTarget {
public:
    using Handle = void*;
    virtual ~ImportTarget() = default;
    // Items directly below the handle; the top-level items for none.
    virtual int CountChildren(Handle parent) = 0;
    // Adds the node below the handle (at the top for none) and answers its handle.
    virtual Handle AddNode(Handle parent, std::unique_ptr<OrgNode> node) = 0;
};

struct FailedImportRow {
    int sheetRow = 0; // 1-based row of the sheet
    office::Row cells;
    std::string reason;
    std::vector<std::pair<int, office::CellFlaw>> flaws; // the row's flawed cells by column, from 1
};

struct ImportOutcome {
    int stored = 0;                  // rows
    int departments = 0;             // units added
    int persons = 0;                 // persons added
    int personsOnDepartmentRows = 0; // department rows that also held person fields, which were not imported
    std::vector<FailedImportRow> failed;

    // "成功导入 n 行（新增部门 d 个，人员 p 人），m 行未导入", and how many of those are department rows
    // whose department was added while the person written on them was not.
    std::string Summary() const;
    // The titles with "未导入原因", then each failed row with its reason: what "保存..." writes. The
    // password column stays empty: the file leaves the program. A cell longer than a workbook cell
    // holds is cut to it, and the reason says so.
    office::Rows FailedSheet() const;
    // The titles, then each failed row: what the sheet keeps for another try.
    office::Rows RetrySheet() const;
    // The flawed cells of the retry sheet's rows, which stay flawed until they are written over.
    office::CellFlaws RetryFlaws() const;
};

// The stored password of a typed one; nullopt when it cannot be made.
using PasswordCipher = std::function<std::optional<std::string>(const std::string&)>;

// The node an import row makes: a department (kind 0, name column A) or a person (kind 1, name column B),
// every other text from its column.
std::unique_ptr<OrgNode> BuildRowNode(const office::Row& row, const std::string& id, const std::string& parentId);

class PersonImport {
public:
    PersonImport(CDataAccess& db, ImportTarget& target, int edition, PasswordCipher cipher);

    // Imports the rows below the base (its id and tree handle; both empty for the top level). The ids
    // come from newId (a fresh GUID text each call in the program). A row with a flawed cell (by its
    // place in rows, from 1) in a field it stores is refused, naming the cell and what to do.
    ImportOutcome Run(const office::Rows& rows, const std::string& baseId, ImportTarget::Handle baseItem,
                      const office::CellFlaws& flaws = {});

    std::function<std::string()> newId;
    // Told after every sheet row (its 1-based place among the rows below the titles, and their number),
    // so that the caller can keep its window alive and show how far the import is.
    std::function<void(int done, int total)> afterRow;

private:
    std::optional<std::string> RefusePerson(const OrgNode& node);

    CDataAccess& m_db;
    ImportTarget& m_target;
    int m_edition;
    PasswordCipher m_cipher;
};

} // namespace persons
