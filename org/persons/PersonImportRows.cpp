// The import's rows: the titles and the columns they head, the rows of a sheet or of a paste placed by
// them, and the sheet of a workbook the import reads.
#include "org/persons/PersonImport.h"

#include "org/persons/ImportFields.h"
#include "org/persons/TypedForms.h"
#include "platform/office/CopiedCells.h"
#include "platform/office/CsvText.h"
#include "platform/office/SpreadsheetKind.h"
#include "platform/office/XlsxReader.h"

#include <algorithm>
#include <map>
#include <set>

namespace persons {
namespace {

using namespace fields;

// A title without the spaces (ASCII, no-break, ideographic) and line breaks that align it in its cell.
std::string TitleKey(std::string_view title) {
    return WithoutSpaces(title);
}

std::string ColumnLetters(int column) {
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

// The other names clerks' sheets give the columns, each with its field.
const std::map<std::string, int>& TitleVariants() {
    static const std::map<std::string, int> variants = {
        {"所在部门", kDepartment},    {"身份证号", kIdCard},        {"身份证号码", kIdCard}, {"公民身份号码", kIdCard},
        {"公民身份证号码", kIdCard},  {"出生年月", kBirth},         {"出生年月日", kBirth},  {"文化程度", kEducation},
        {"参加工作日期", kStartWork}, {"参加工作年月", kStartWork}, {"工作单位", kUnit},     {"现任职务", kPost},
        {"任现职日期", kPostDate},    {"任现职务时间", kPostDate},  {"家庭住址", kAddress},  {"档案号", kFileNumber},
        {"办公电话", kPhone},         {"手机号", kMobile},          {"手机号码", kMobile},
    };
    return variants;
}

// How many fields the row's titles head.
int TitlesIn(const office::Sheet& sheet, int row, int lastColumn) {
    std::set<int> headed;
    for (int c = 1; c <= lastColumn; ++c) {
        if (const int field = FieldOfTitle(sheet.Cell(row, c)); field >= 0) {
            headed.insert(field);
        }
    }
    return static_cast<int>(headed.size());
}

// Whether the two rows are one title of two rows: the upper holds titles with nothing but titles below
// them (merged over both rows, the lower cell is empty), and the lower holds titles where the upper holds
// none (an empty cell, a merged one, or a title over a group of columns such as "身份信息").
bool TitleOfTwoRows(const office::Sheet& sheet, int upper, int lower, int lastColumn) {
    if (upper < 1 || lower > sheet.LastUsedRow()) {
        return false;
    }
    int upperTitles = 0;
    int lowerOnly = 0;
    for (int c = 1; c <= lastColumn; ++c) {
        const int upperField = FieldOfTitle(sheet.Cell(upper, c));
        const int lowerField = FieldOfTitle(sheet.Cell(lower, c));
        if (upperField >= 0) {
            ++upperTitles;
            if (lowerField < 0 && !IsBlankCell(sheet.Cell(lower, c))) {
                return false; // a value below a title: the lower row holds data
            }
        } else if (lowerField >= 0) {
            ++lowerOnly;
        }
    }
    return upperTitles > 0 && lowerOnly > 0;
}

// The title rows: the first of the top rows that holds two titles or more (a shown one before a hidden
// one), with the row below or above it when the two make one title; nullopt for none.
std::optional<std::pair<int, int>> FindTitleRows(const office::Sheet& sheet, int searchRows) {
    const int lastRow = std::min(sheet.LastUsedRow(), searchRows);
    const int lastColumn = sheet.UsedRange().LastColumn();
    int found = 0;
    for (const bool hidden : {false, true}) {
        for (int r = 1; r <= lastRow && found == 0; ++r) {
            if (sheet.RowHidden(r) == hidden && TitlesIn(sheet, r, lastColumn) >= 2) {
                found = r;
            }
        }
    }
    if (found == 0) {
        return std::nullopt;
    }
    if (TitleOfTwoRows(sheet, found, found + 1, lastColumn)) {
        return std::make_pair(found, found + 1);
    }
    if (TitleOfTwoRows(sheet, found - 1, found, lastColumn)) {
        return std::make_pair(found - 1, found);
    }
    return std::make_pair(found, found);
}

using office::Sheet;

bool IsBlankRowOfSheet(const Sheet& sheet, int row) {
    for (std::size_t c = 1; c <= sheet.RowWidth(row); ++c) {
        if (!IsBlankCell(sheet.Cell(row, static_cast<int>(c)))) {
            return false;
        }
    }
    return true;
}

// The file's merged blocks below the titles into the placed rows: a block one column wide (a 部门 written once
// beside its persons) gives its text to every row it covers, in its field; a block that begins at the 部门
// cell and spans columns marks its first row as merged across. Each column's rows are visited once however
// the blocks overlap.
void PlaceMerges(const Sheet& sheet, const std::vector<int>& columnOf, PlacedRows& placed) {
    if (sheet.Merges().empty()) {
        return;
    }
    std::map<int, int> fieldOfColumn;
    for (std::size_t f = 0; f < columnOf.size(); ++f) {
        if (columnOf[f] > 0) {
            fieldOfColumn[columnOf[f]] = static_cast<int>(f);
        }
    }
    const int rowsPlaced = static_cast<int>(placed.rows.size()) - 1; // below the titles
    std::map<int, std::vector<office::CellRange>> downByField;
    for (const office::CellRange& block : sheet.Merges()) {
        if (block.firstRow <= placed.lastTitleRow || block.firstRow - placed.lastTitleRow > rowsPlaced) {
            continue;
        }
        const auto field = fieldOfColumn.find(block.firstColumn);
        if (field == fieldOfColumn.end()) {
            continue;
        }
        if (block.columnCount == 1 && block.rowCount > 1) {
            downByField[field->second].push_back(block);
        } else if (block.columnCount > 1 && field->second == kDepartment) {
            placed.mergedAcross.insert(block.firstRow - placed.lastTitleRow + 1);
        }
    }
    for (auto& [field, blocks] : downByField) {
        std::sort(blocks.begin(), blocks.end(),
                  [](const office::CellRange& a, const office::CellRange& b) { return a.firstRow < b.firstRow; });
        int filledTo = 0; // the last place in rows filled so far
        for (const office::CellRange& block : blocks) {
            const std::size_t top = static_cast<std::size_t>(block.firstRow - placed.lastTitleRow);
            const std::string text = placed.rows[top][static_cast<std::size_t>(field)];
            const int last = std::min(block.LastRow() - placed.lastTitleRow, rowsPlaced);
            for (int r = std::max(static_cast<int>(top) + 1, filledTo + 1); r <= last; ++r) {
                std::string& cell = placed.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)];
                if (cell.empty()) {
                    cell = text;
                }
            }
            filledTo = std::max(filledTo, last);
        }
    }
}

} // namespace

int FieldOfTitle(std::string_view title) {
    const std::string key = TitleKey(title);
    if (key.empty()) {
        return -1;
    }
    const std::vector<std::string>& titles = ImportColumnTitles();
    const auto found = std::find(titles.begin(), titles.end(), key);
    if (found != titles.end()) {
        return static_cast<int>(found - titles.begin());
    }
    const auto variant = TitleVariants().find(key);
    return variant == TitleVariants().end() ? -1 : variant->second;
}

const std::vector<std::string>& ImportColumnTitles() {
    static const std::vector<std::string> titles = {
        "部门", "姓名", "身份证",     "性别", "状态", "出生日期", "学历", "政治面貌", "民族", "职级",   "参加工作时间",
        "单位", "职务", "任现职时间", "籍贯", "住址", "档案编号", "备注", "联系电话", "手机", "用户名", "密码",
    };
    return titles;
}

std::optional<PlacedRows> PlaceImportRows(const office::Sheet& sheet, const std::function<void()>& tick,
                                          int searchRows) {
    const std::optional<std::pair<int, int>> titleRows = FindTitleRows(sheet, searchRows);
    if (!titleRows) {
        return std::nullopt;
    }
    PlacedRows placed;
    placed.titleRow = titleRows->first;
    placed.lastTitleRow = titleRows->second;
    const int lastRow = sheet.LastUsedRow();
    const int lastColumn = sheet.UsedRange().LastColumn();
    // Each column's title is taken from the row where it is one, the lower first.
    std::vector<std::vector<ImportColumn>> headed(kColumnCount); // the columns that head each field
    for (int c = 1; c <= lastColumn; ++c) {
        int field = -1;
        std::string title;
        for (int r = placed.lastTitleRow; r >= placed.titleRow && field < 0; --r) {
            field = FieldOfTitle(sheet.Cell(r, c));
            if (field >= 0 || title.empty()) {
                title = TrimmedOfSpaces(sheet.Cell(r, c));
            }
        }
        const bool hidden = sheet.ColumnHidden(c);
        if (field >= 0) {
            headed[static_cast<std::size_t>(field)].push_back({title, c, hidden});
        } else if (!title.empty() && WithoutSpaces(title) != kFailedReasonTitle) {
            // The reasons the program's own saved rows carry are no field, and known: not named.
            placed.unknownTitles.push_back(title);
        }
    }
    // Of the columns that head one field, the clerk sees the shown ones: the leftmost of those is read.
    std::vector<int> columnOf(kColumnCount, 0); // the file's column of each field, 0 for none
    for (std::size_t f = 0; f < headed.size(); ++f) {
        const std::vector<ImportColumn>& columns = headed[f];
        if (columns.empty()) {
            continue;
        }
        auto read = std::find_if(columns.begin(), columns.end(), [](const ImportColumn& c) { return !c.hidden; });
        if (read == columns.end()) {
            read = columns.begin();
        }
        columnOf[f] = read->column;
        if (read->hidden) {
            placed.hiddenColumnsRead.push_back(*read);
        }
        for (auto c = columns.begin(); c != columns.end(); ++c) {
            if (c != read) {
                placed.duplicateColumns.push_back(*c);
            }
        }
    }
    auto byColumn = [](const ImportColumn& a, const ImportColumn& b) { return a.column < b.column; };
    std::sort(placed.duplicateColumns.begin(), placed.duplicateColumns.end(), byColumn);
    std::sort(placed.hiddenColumnsRead.begin(), placed.hiddenColumnsRead.end(), byColumn);

    placed.rows.reserve(static_cast<std::size_t>(std::max(lastRow - placed.lastTitleRow, 0) + 1));
    placed.rows.push_back(ImportColumnTitles());
    for (int r = placed.lastTitleRow + 1; r <= lastRow; ++r) {
        office::Row row(kColumnCount);
        // A table's totals row holds no person: it is left empty, in its place.
        const bool totals = Sheet::Covers(sheet.TableTotals(), r);
        for (std::size_t f = 0; f < row.size() && !totals; ++f) {
            if (columnOf[f] > 0) {
                row[f] = sheet.Cell(r, columnOf[f]);
            }
        }
        if (totals && !IsBlankRowOfSheet(sheet, r)) {
            placed.tableTotalsLeftOut.push_back(r);
        }
        if (sheet.RowHidden(r) && !IsBlank(row)) {
            placed.hiddenRowsRead.push_back(r);
        }
        placed.rows.push_back(std::move(row));
        if (tick) {
            tick();
        }
    }
    PlaceMerges(sheet, columnOf, placed);
    // The flawed cells move with their rows and columns.
    std::map<int, int> fieldOfColumn;
    for (std::size_t f = 0; f < columnOf.size(); ++f) {
        if (columnOf[f] > 0) {
            fieldOfColumn[columnOf[f]] = static_cast<int>(f);
        }
    }
    for (const auto& [cell, flaw] : sheet.Flaws()) {
        const auto field = fieldOfColumn.find(cell.second);
        if (cell.first > placed.lastTitleRow && field != fieldOfColumn.end() &&
            !Sheet::Covers(sheet.TableTotals(), cell.first)) {
            placed.flaws[{cell.first - placed.lastTitleRow + 1, field->second + 1}] = flaw;
        }
    }
    return placed;
}

std::optional<PlacedRows> PlacePastedRows(const office::Rows& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    office::Sheet sheet;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        sheet.SetRow(static_cast<int>(r) + 1, rows[r]);
    }
    return PlaceImportRows(sheet, {}, 1);
}

namespace {

// Whether the text of a paste is lines of comma-separated cells: no tab, and at least two lines each holding a
// comma (one cell with a comma in it is a cell's text).
bool LinesOfCommas(const office::Rows& cells) {
    int lines = 0;
    for (const office::Row& row : cells) {
        if (row.size() != 1) {
            return false;
        }
        if (IsBlankCell(row[0])) {
            continue;
        }
        if (row[0].find(',') == std::string::npos) {
            return false;
        }
        ++lines;
    }
    return lines >= 2;
}

} // namespace

PastedText ReadPastedText(const std::string& text) {
    PastedText pasted;
    pasted.cells = office::ParseCopiedCells(text);
    if (text.find('\t') == std::string::npos) {
        if (std::optional<PlacedRows> placed = PlacePastedRows(office::ParseCsv(text))) {
            pasted.placed = std::move(placed);
            pasted.commaSeparated = true;
            pasted.cells.clear();
            return pasted;
        }
        if (LinesOfCommas(pasted.cells)) {
            pasted.refused = "粘贴的每一行都是一段用逗号分隔的文字，其第一行又不是“部门”“姓名”等列标题，"
                             "无法分列：请连同标题行一起复制，或在表格程序中打开该文件后复制";
            pasted.cells.clear();
            return pasted;
        }
    }
    pasted.placed = PlacePastedRows(pasted.cells);
    if (pasted.placed) {
        pasted.cells.clear();
    }
    return pasted;
}

std::string PastedText::Note() const {
    std::string note = commaSeparated ? "粘贴的文字已按逗号分列。" : "";
    if (placed) {
        if (const std::string titles = placed->Note(true); !titles.empty()) {
            note += (note.empty() ? "" : "\n") + titles;
        }
    }
    return note;
}

std::string PlacedRows::Note(bool pasted) const {
    std::vector<std::string> lines;
    const std::string which = pasted ? "粘贴的" : "";
    if (lastTitleRow > titleRow) {
        lines.push_back("已将" + which + "第" + std::to_string(titleRow) + "-" + std::to_string(lastTitleRow) +
                        "行作为标题行" + (titleRow > 1 ? "，其上的行未读入。" : "。"));
    } else if (titleRow > 1) {
        lines.push_back("已将" + which + "第" + std::to_string(titleRow) + "行作为标题行，其上的行未读入。");
    }
    auto joined = [](const auto& items, auto text) {
        std::string all;
        for (const auto& item : items) {
            all += (all.empty() ? "" : "、") + text(item);
        }
        return all;
    };
    auto named = [pasted](const ImportColumn& c) {
        const std::string where = pasted ? "第" + std::to_string(c.column) + "列" : ColumnLetters(c.column) + "列";
        return c.title + "（" + where + (c.hidden ? "，隐藏" : "") + "）";
    };
    if (!unknownTitles.empty()) {
        lines.push_back("以下列的标题不是导入表的列标题，未读入：" +
                        joined(unknownTitles, [](const std::string& t) { return t; }));
    }
    if (!duplicateColumns.empty()) {
        lines.push_back("以下列与读入的列标题相同，未读入：" + joined(duplicateColumns, named));
    }
    if (!hiddenColumnsRead.empty()) {
        lines.push_back("以下隐藏的列已读入：" + joined(hiddenColumnsRead, named));
    }
    if (!hiddenRowsRead.empty()) {
        constexpr std::size_t kRowsNamed = 10;
        std::vector<int> first(hiddenRowsRead.begin(),
                               hiddenRowsRead.begin() +
                                   static_cast<std::ptrdiff_t>(std::min(hiddenRowsRead.size(), kRowsNamed)));
        std::string told = "第" + joined(first, [](int r) { return std::to_string(r); }) + "行";
        if (hiddenRowsRead.size() > kRowsNamed) {
            told += "等" + std::to_string(hiddenRowsRead.size()) + "行";
        }
        lines.push_back("以下隐藏的行已读入：" + told);
    }
    if (!tableTotalsLeftOut.empty()) {
        lines.push_back("以下表格的汇总行未读入：第" +
                        joined(tableTotalsLeftOut, [](int r) { return std::to_string(r); }) + "行");
    }
    std::string note;
    for (const std::string& line : lines) {
        note += (note.empty() ? "" : "\n") + line;
    }
    return note;
}

namespace {

// Whether the rows below the titles hold anything.
bool HasRows(const PlacedRows& placed) {
    return !placed.flaws.empty() ||
           std::any_of(placed.rows.begin() + std::min<std::size_t>(1, placed.rows.size()), placed.rows.end(),
                       [](const office::Row& row) { return !IsBlank(row); });
}

} // namespace

namespace {

// A .csv file as a workbook of one sheet, named after the file.
ImportWorkbook ReadImportCsv(const std::string& path, const std::function<void()>& tick) {
    ImportWorkbook workbook;
    const std::size_t slash = path.rfind('/');
    office::Sheet sheet(path.substr(slash == std::string::npos ? 0 : slash + 1));
    workbook.read = office::ReadCsvFile(path, sheet, kMaxImportRows, workbook.leftOut);
    if (!workbook.read.ok) {
        return workbook;
    }
    workbook.sheetCount = 1;
    workbook.sheetName = sheet.Name();
    workbook.placed = PlaceImportRows(sheet, tick);
    return workbook;
}

} // namespace

ImportWorkbook ReadImportWorkbook(const std::string& path, const std::function<void()>& tick) {
    ImportWorkbook workbook;
    const office::SpreadsheetKind kind = office::KindOfSpreadsheet(path);
    if (kind == office::SpreadsheetKind::Csv) {
        return ReadImportCsv(path, tick);
    }
    if (const std::string cause = office::UnreadableKindCause(kind, path); !cause.empty()) {
        workbook.read = {false, "not a workbook the import reads", cause};
        return workbook;
    }
    office::XlsxReader reader;
    workbook.read = reader.Open(path);
    if (!workbook.read.ok) {
        return workbook;
    }
    const std::vector<office::SheetEntry>& sheets = reader.Sheets();
    workbook.sheetCount = sheets.size();
    // "基本情况表" first, then the sheet the workbook opens on, then the others in their order. Instructions,
    // lists for drop-downs and hidden helpers come before the data in many workbooks, and a template is
    // often kept empty beside the copy that holds the rows. A part listed as several sheets is looked at once.
    std::vector<std::size_t> order;
    if (const std::optional<std::size_t> named = reader.FindSheet(kImportSheetName)) {
        order.push_back(*named);
    }
    std::vector<std::size_t> visible;
    if (sheets.size() > 1 || order.empty()) {
        visible.push_back(reader.ActiveSheet());
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            visible.push_back(i);
        }
    }
    std::set<std::string> looked;
    for (const std::size_t i : visible) {
        if (sheets[i].visible && std::find(order.begin(), order.end(), i) == order.end()) {
            order.push_back(i);
        }
    }
    if (order.empty()) {
        order.push_back(0); // one hidden sheet: it is all there is
    }
    std::optional<office::XlsxReadResult> unreadable;
    std::optional<ImportWorkbook> titlesAlone; // the first sheet whose titles have no rows below them
    for (const std::size_t i : order) {
        if (!looked.insert(sheets[i].part).second) {
            continue;
        }
        office::Sheet top;
        const office::XlsxReadResult topRead = reader.ReadTopRows(i, top, kTitleSearchRows + 1);
        if (!topRead.ok) {
            if (!unreadable) {
                unreadable = topRead;
            }
            continue;
        }
        if (!FindTitleRows(top, kTitleSearchRows)) {
            continue;
        }
        office::Sheet sheet;
        workbook.read = reader.ReadSheet(i, sheet, kMaxImportRows);
        if (!workbook.read.ok) {
            return workbook;
        }
        workbook.sheetName = sheet.Name();
        workbook.leftOut = reader.LeftOut();
        workbook.placed = PlaceImportRows(sheet, tick);
        if (!workbook.placed || HasRows(*workbook.placed)) {
            return workbook;
        }
        if (!titlesAlone) {
            titlesAlone = workbook;
        }
        workbook.passedOver.push_back(workbook.sheetName);
        workbook.placed.reset();
    }
    if (titlesAlone) {
        titlesAlone->passedOver.clear();
        return *titlesAlone;
    }
    workbook.passedOver.clear();
    if (unreadable) {
        workbook.read = *unreadable;
    }
    return workbook;
}

std::string ImportWorkbook::Note() const {
    std::vector<std::string> lines;
    if (!passedOver.empty()) {
        std::string names;
        for (const std::string& name : passedOver) {
            names += (names.empty() ? "“" : "、“") + name + "”";
        }
        lines.push_back("工作表" + names + "的标题下没有数据，已读入工作表“" + sheetName + "”。");
    } else if (sheetCount > 1) {
        lines.push_back("已读入工作表“" + sheetName + "”。");
    }
    if (placed) {
        if (std::string rows = placed->Note(); !rows.empty()) {
            lines.push_back(std::move(rows));
        }
    }
    if (leftOut.row > 0) {
        std::string cells;
        for (const auto& [ref, text] : leftOut.cells) {
            cells += (cells.empty() ? "" : "、") + ref + "“" + text + "”";
        }
        lines.push_back("工作表只读入前" + std::to_string(kMaxImportRows) + "行：第" + std::to_string(leftOut.row) +
                        "行起未读入，该行写有" + cells + "。");
    }
    std::string note;
    for (const std::string& line : lines) {
        note += (note.empty() ? "" : "\n") + line;
    }
    return note;
}

} // namespace persons
