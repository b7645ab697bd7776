#pragma once

#include "org/persons/ImportRowKinds.h"
#include "org/persons/RepeatedPersons.h"
#include "org/statistics/CategoryStatistics.h"
#include "org/tree/OrgNode.h"
#include "platform/office/Workbook.h"
#include "platform/office/XlsxReader.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

// The batch import of departments and persons from the rows of the import sheet. Row 1 holds the titles;
// every later row is a department, a person of a department or a person of the department above it:
// - 部门 alone: a new unit of that name;
// - 部门 with a person's fields (a roster that names each person's department): a person of the unit of
//   that name below the base, which the import takes where it stands already (made before, or by a row
//   above) and makes with the first person of it that is stored otherwise, so that importing the rows again
//   makes no second one and a refused row leaves no unit;
// - 部门 empty: a person of the department of the rows above, or of the base before any.
// Rows of a roster that are neither (its titles again, totals, notes and signatures under it, see
// KindsOfImportRows) are listed as not imported, and so are persons whose identity-card number a person below
// the base holds already when the clerk so chose (LeaveOutRepeats). Blank rows are skipped. Each row is stored
// on its own; a refused row never stops the others. Person rows pass the person dialog's rules first (the
// name, edition 8's fields, texts that can be kept, a free login user name); the persons of a refused
// department are refused with it. Texts are kept as every road that stores a person keeps them
// (KeepTypedForms). Added rows become nodes of the tree through the target.
namespace persons {

// The sheet's name and its 22 column titles.
inline constexpr const char* kImportSheetName = "基本情况表";
const std::vector<std::string>& ImportColumnTitles();
inline constexpr const char* kFailedReasonTitle = "未导入原因";
inline constexpr const char* kDepartmentRefused = "部门未导入";
// The most rows the import takes from a workbook's sheet.
inline constexpr int kMaxImportRows = 65536;

// The field a title heads (0 for "部门" to 21 for "密码"), -1 for none. Titles match as clerks write them:
// spaces, ideographic spaces and line breaks inside are left out ("姓  名", "出生⏎日期"), and the usual
// other names of a column stand for its title ("身份证号码" for "身份证", "出生年月" for "出生日期").
int FieldOfTitle(std::string_view title);

// The rows of a workbook's sheet as the import takes them. The title row is found by its titles (the
// first of the top kTitleSearchRows rows that holds two of them or more, a shown row before a hidden one)
// and each field is taken from the column its title heads, so that a caption above the titles, an empty
// first column or columns in another order are read into the right fields. A title of two rows (group
// titles above some of the titles, the others merged over both rows) is read as one: each column's title
// is taken from the row where it is one, and the data starts below both. Where two columns head one field,
// the shown one is read, the leftmost of the shown ones.
inline constexpr int kTitleSearchRows = 20;
// A column of the file named to the clerk: its title, where it stands (from 1) and whether it is hidden.
struct ImportColumn {
    std::string title;
    int column = 0;
    bool hidden = false;
    bool operator==(const ImportColumn&) const = default;
};
// A cell merged down over rows (a 部门 written once beside its persons) gives its text to each of them; a
// 部门 merged across its row is marked so. The totals rows of the file's tables are left empty.
struct PlacedRows {
    office::Rows rows;                          // the titles, then every row below the file's title rows
    int titleRow = 0;                           // the file's first row taken as the titles, counted from 1
    int lastTitleRow = 0;                       // its last: the row below titleRow for a title of two rows
    std::vector<std::string> unknownTitles;     // titles of the file that head no field, in their order
    std::vector<ImportColumn> duplicateColumns; // columns not read as another column heads their field
    std::vector<ImportColumn> hiddenColumnsRead;
    std::vector<int> hiddenRowsRead;     // rows of the file, hidden there, that hold something and were read
    std::vector<int> tableTotalsLeftOut; // rows of the file that total a table, not read
    office::CellFlaws flaws;             // flawed cells by their place in rows (row 1 the titles, field + 1)
    std::set<int> mergedAcross;          // rows, by their place in rows, whose 部门 the file merged across

    // What the clerk is told of the title rows and the columns and rows: which rows were the titles (when
    // not row 1 alone), the titles that are none of the import's, the columns left out and the hidden
    // ones read. Empty when there is nothing to tell. Of pasted rows, the columns are counted from the
    // first one pasted.
    std::string Note(bool pasted = false) const;
};
// nullopt when none of the top searchRows rows holds the titles. The tick is called between rows.
std::optional<PlacedRows> PlaceImportRows(const office::Sheet& sheet, const std::function<void()>& tick = {},
                                          int searchRows = kTitleSearchRows);
// Rows copied from a sheet and pasted: when their first row holds two titles or more, it is the title row
// and the rows are placed as a workbook's are; nullopt otherwise (the rows are cells by their place).
std::optional<PlacedRows> PlacePastedRows(const office::Rows& rows);

// A text pasted into the import sheet as it is taken: cells copied from a spreadsheet program (tabs between
// cells), placed by their titles when the first row holds them; or, with no tab in it, lines of a .csv file
// copied from a text editor, split at their commas when the first line so split holds two titles or more.
// Lines of commas that are no such thing are refused, naming why: pasted as they stand, each would be one
// cell holding a whole row.
struct PastedText {
    office::Rows cells;               // the cells by their place, when not placed by titles
    std::optional<PlacedRows> placed; // the rows placed by their titles
    bool commaSeparated = false;      // split at commas
    std::string refused;              // why nothing is pasted; empty when something is

    // What the clerk is told of the paste: that it was split at commas, and the titles' note
    // (PlacedRows::Note); empty for nothing.
    std::string Note() const;
};
PastedText ReadPastedText(const std::string& text);

// A workbook file as the import reads it, of one sheet only: the sheet named "基本情况表" when it holds
// rows under its titles, else the first visible sheet whose titles have rows below them, the sheet the
// workbook opens on first; when no sheet's titles have rows, "基本情况表" or the first sheet with titles.
// A sheet is read down to row kMaxImportRows; the first row below that holds something is told. A .csv file
// is read as one sheet; a file of a kind the import does not read (.xls, .ods, a web page) is refused
// naming its kind and what to do.
struct ImportWorkbook {
    office::XlsxReadResult read; // not ok: the file could not be read, and why
    std::size_t sheetCount = 0;
    std::string sheetName;               // the sheet read
    std::vector<std::string> passedOver; // sheets with titles but no rows below them, before the one read
    office::RowsLeftOut leftOut;         // of the sheet read
    std::optional<PlacedRows> placed;    // none when no sheet holds the titles

    // What the clerk is told of the sheet read, its title rows, columns and rows (see PlacedRows::Note) and
    // the rows left out; empty when there is nothing to tell.
    std::string Note() const;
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
    // The handle of a unit that stood below the parent before the import (its id, and how many rows it
    // holds), so that rows can be added below it.
    virtual Handle StandingUnit(Handle parent, const std::string& id, int children) = 0;
};

struct FailedImportRow {
    int sheetRow = 0;  // 1-based row of the sheet
    office::Row cells; // as read; a person's row with the department of the rows above in its empty 部门
    std::string reason;
    std::vector<std::pair<int, office::CellFlaw>> flaws; // the row's flawed cells by column, from 1
    // No unit or person to mend and try again (a title or totals row, a note, a person the clerk chose not to
    // import again): told, not kept for another try.
    bool passedOver = false;
};

struct ImportOutcome {
    int stored = 0;      // rows
    int departments = 0; // units added
    int persons = 0;     // persons added
    std::vector<FailedImportRow> failed;
    // Values of the persons added that the statistics by rank, education, political status or employment status
    // count nowhere.
    std::vector<stats::UncountedValue> uncounted;
    // Why nothing at all was imported (a look-up before the rows that failed); empty when rows were taken.
    std::string error;

    // "成功导入 n 行（新增部门 d 个，人员 p 人），m 行未导入"; when nothing was stored, "导入失败：m 行未导入"
    // (or with the error), and "没有可导入的行" for no row at all.
    std::string Summary() const;
    // Whether a failed row is kept for another try (see FailedImportRow::passedOver).
    bool AnyToTryAgain() const;
    // The titles with "未导入原因", then each failed row kept for another try with its reason: what
    // "保存..." writes. The password column stays empty: the file leaves the program. A cell longer than a
    // workbook cell holds is cut to it; the reason says so.
    office::Rows FailedSheet() const;
    // The flawed cells of FailedSheet's rows, to be written as what they were read (booleans, errors,
    // formulas without a result), so that the file saved is refused again where the sheet was.
    office::CellFlaws FailedFlaws() const;
    // What the statistics will not count of the persons added, a line for each value; empty when they count all.
    std::string UncountedText() const;
    // The titles, then each failed row kept for another try: what the sheet keeps.
    office::Rows RetrySheet() const;
    // The flawed cells of the retry sheet's rows, which stay flawed until they are written over.
    office::CellFlaws RetryFlaws() const;
};

// The stored password of a typed one; nullopt when it cannot be made.
using PasswordCipher = std::function<std::optional<std::string>(const std::string&)>;

// The node an import row makes: a department (kind 0, name column A) or a person (kind 1, name column B),
// every other text from its column, in the form the program keeps them (KeepTypedForms).
std::unique_ptr<OrgNode> BuildRowNode(const office::Row& row, const std::string& id, const std::string& parentId);

class PersonImport {
public:
    PersonImport(CDataAccess& db, ImportTarget& target, int edition, PasswordCipher cipher);

    // Imports the rows below the base (its id and tree handle; both empty for the top level). The ids
    // come from newId (a fresh GUID text each call in the program). A row with a flawed cell (by its
    // place in rows, from 1) in a field it stores is refused, naming the cell and what to do. mergedAcross:
    // the rows whose 部门 the file merged across the row (see KindsOfImportRows).
    ImportOutcome Run(const office::Rows& rows, const std::string& baseId, ImportTarget::Handle baseItem,
                      const office::CellFlaws& flaws = {}, const std::set<int>& mergedAcross = {});
    // The persons whose identity-card number a person below the base holds (as found) or a person stored
    // from a row above are not imported again: they are listed with whose number it is.
    void LeaveOutRepeats(const RepeatedPersons& found);

    std::function<std::string()> newId;
    // Told after every sheet row (its 1-based place among the rows below the titles, and their number),
    // so that the caller can keep its window alive and show how far the import is.
    std::function<void(int done, int total)> afterRow;

private:
    struct Unit {
        std::string id;
        ImportTarget::Handle item = nullptr;
    };
    std::optional<std::string> RefusePerson(const OrgNode& node);
    // The unit of the name that stands below the base in the database, if any; false with the database's
    // error text when the look-up cannot run.
    bool FindStandingUnit(const std::string& baseId, ImportTarget::Handle baseItem, const std::string& name,
                          std::optional<Unit>& unit, std::string& error);

    CDataAccess& m_db;
    ImportTarget& m_target;
    int m_edition;
    PasswordCipher m_cipher;
    bool m_leaveOutRepeats = false;
    std::map<std::string, StoredHolder> m_storedNumbers; // of persons below the base, as kept
};

} // namespace persons
