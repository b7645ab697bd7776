#include "org/persons/PersonImport.h"

#include "common/db/CDataAccess.h"
#include "common/text/Identifiers.h"
#include "common/text/StorableText.h"
#include "org/persons/PersonRules.h"
#include "org/persons/PersonStore.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace persons {
namespace {

enum Column {
    kDepartment,
    kName,
    kIdCard,
    kSex,
    kState,
    kBirth,
    kEducation,
    kPolitical,
    kNation,
    kRank,
    kStartWork,
    kUnit,
    kPost,
    kPostDate,
    kNative,
    kAddress,
    kFileNumber,
    kRemark,
    kPhone,
    kMobile,
    kUserName,
    kPassword,
    kColumnCount
};

const std::string& CellOf(const office::Row& row, int column) {
    static const std::string empty;
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : empty;
}

bool IsBlank(const office::Row& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const std::string& cell) { return cell.find_first_not_of(" \t\r\n") == std::string::npos; });
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// A title without the spaces (ASCII, no-break, ideographic) and line breaks that align it in its cell.
std::string TitleKey(std::string_view title) {
    static constexpr std::string_view kIdeographicSpace = "\u3000";
    static constexpr std::string_view kNoBreakSpace = "\u00A0";
    std::string key;
    key.reserve(title.size());
    for (std::size_t i = 0; i < title.size();) {
        if (title.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            i += kIdeographicSpace.size();
        } else if (title.compare(i, kNoBreakSpace.size(), kNoBreakSpace) == 0) {
            i += kNoBreakSpace.size();
        } else if (title[i] == ' ' || title[i] == '\t' || title[i] == '\r' || title[i] == '\n') {
            ++i;
        } else {
            key += title[i++];
        }
    }
    return key;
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

// The first of the top rows that holds two titles or more, and the column of each field under it (0 for
// none); nullopt for no such row.
std::optional<std::pair<int, std::vector<int>>> FindTitleRow(const office::Sheet& sheet) {
    const int lastRow = std::min(sheet.LastUsedRow(), kTitleSearchRows);
    const int lastColumn = sheet.UsedRange().LastColumn();
    for (int r = 1; r <= lastRow; ++r) {
        std::vector<int> found(kColumnCount, 0);
        int titles = 0;
        for (int c = 1; c <= lastColumn; ++c) {
            const int field = FieldOfTitle(sheet.Cell(r, c));
            if (field >= 0 && found[static_cast<std::size_t>(field)] == 0) {
                found[static_cast<std::size_t>(field)] = c;
                ++titles;
            }
        }
        if (titles >= 2) {
            return std::make_pair(r, std::move(found));
        }
    }
    return std::nullopt;
}

// Why a cell that holds no typed value cannot fill a field.
std::string FlawReason(const std::string& title, office::CellFlaw flaw, const std::string& shown) {
    switch (flaw) {
    case office::CellFlaw::Error:
        return "“" + title + "”是错误值" + shown + "：请在表格程序中改正后再导入";
    case office::CellFlaw::Boolean:
        return "“" + title + "”是逻辑值" + shown + "，不是文字：请在表格程序中改为文字后再导入";
    case office::CellFlaw::NoResult:
        return "“" + title + "”是公式，没有计算结果：请在表格程序中打开并保存后再导入";
    case office::CellFlaw::None:
        break;
    }
    return {};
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

std::string ImportOutcome::Summary() const {
    std::string summary = "成功导入 " + std::to_string(stored) + " 行（新增部门 " + std::to_string(departments) +
                          " 个，人员 " + std::to_string(persons) + " 人），" + std::to_string(failed.size()) +
                          " 行未导入";
    if (personsOnDepartmentRows > 0) {
        summary +=
            "；其中 " + std::to_string(personsOnDepartmentRows) + " 行是部门行上填写的人员（部门已新增，人员未导入）";
    }
    return summary;
}

std::optional<PlacedRows> PlaceImportRows(const office::Sheet& sheet, const std::function<void()>& tick) {
    std::optional<std::pair<int, std::vector<int>>> titleRow = FindTitleRow(sheet);
    if (!titleRow) {
        return std::nullopt;
    }
    PlacedRows placed;
    placed.titleRow = titleRow->first;
    const std::vector<int>& columnOf = titleRow->second; // the file's column of each field, 0 for none
    const int lastRow = sheet.LastUsedRow();
    const int lastColumn = sheet.UsedRange().LastColumn();
    for (int c = 1; c <= lastColumn; ++c) {
        const std::string title = Trimmed(sheet.Cell(placed.titleRow, c));
        const int field = FieldOfTitle(title);
        if (!title.empty() && (field < 0 || columnOf[static_cast<std::size_t>(field)] != c)) {
            placed.unknownTitles.push_back(title);
        }
    }
    placed.rows.reserve(static_cast<std::size_t>(lastRow - placed.titleRow + 1));
    placed.rows.push_back(ImportColumnTitles());
    for (int r = placed.titleRow + 1; r <= lastRow; ++r) {
        office::Row row(kColumnCount);
        for (std::size_t f = 0; f < row.size(); ++f) {
            if (columnOf[f] > 0) {
                row[f] = sheet.Cell(r, columnOf[f]);
            }
        }
        placed.rows.push_back(std::move(row));
        if (tick) {
            tick();
        }
    }
    // The flawed cells move with their rows and columns.
    std::map<int, int> fieldOfColumn;
    for (std::size_t f = 0; f < columnOf.size(); ++f) {
        if (columnOf[f] > 0) {
            fieldOfColumn[columnOf[f]] = static_cast<int>(f);
        }
    }
    for (const auto& [cell, flaw] : sheet.Flaws()) {
        const auto field = fieldOfColumn.find(cell.second);
        if (cell.first > placed.titleRow && field != fieldOfColumn.end()) {
            placed.flaws[{cell.first - placed.titleRow + 1, field->second + 1}] = flaw;
        }
    }
    return placed;
}

ImportWorkbook ReadImportWorkbook(const std::string& path, const std::function<void()>& tick) {
    ImportWorkbook workbook;
    office::XlsxReader reader;
    workbook.read = reader.Open(path);
    if (!workbook.read.ok) {
        return workbook;
    }
    workbook.sheetCount = reader.Sheets().size();
    std::optional<std::size_t> chosen = reader.FindSheet(kImportSheetName);
    if (!chosen) {
        // Instructions, lists for drop-downs and hidden helpers come before the data in many workbooks:
        // the top rows of each visible sheet tell. A part listed as several sheets is looked at once.
        std::optional<office::XlsxReadResult> unreadable;
        std::set<std::string> looked;
        for (std::size_t i = 0; i < reader.Sheets().size() && !chosen; ++i) {
            const office::SheetEntry& entry = reader.Sheets()[i];
            if (!entry.visible || !looked.insert(entry.part).second) {
                continue;
            }
            office::Sheet top;
            const office::XlsxReadResult read = reader.ReadTopRows(i, top, kTitleSearchRows);
            if (!read.ok) {
                if (!unreadable) {
                    unreadable = read;
                }
            } else if (FindTitleRow(top)) {
                chosen = i;
            }
        }
        if (!chosen) {
            if (unreadable) {
                workbook.read = *unreadable;
            }
            return workbook;
        }
    }
    office::Sheet sheet;
    workbook.read = reader.ReadSheet(*chosen, sheet, kMaxImportRows);
    if (!workbook.read.ok) {
        return workbook;
    }
    workbook.sheetName = sheet.Name();
    workbook.placed = PlaceImportRows(sheet, tick);
    return workbook;
}

office::Rows ImportOutcome::FailedSheet() const {
    office::Rows rows;
    office::Row titles = ImportColumnTitles();
    titles.push_back(kFailedReasonTitle);
    rows.push_back(std::move(titles));
    for (const FailedImportRow& f : failed) {
        office::Row row = f.cells;
        row.resize(ImportColumnTitles().size());
        row[kPassword].clear();
        std::string reason = f.reason;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (office::CutToCellLimit(row[c])) {
                reason += "；“" + ImportColumnTitles()[c] + "”超过" + std::to_string(office::kMaxCellChars) +
                          "个字符，已截断";
            }
        }
        office::CutToCellLimit(reason);
        row.push_back(std::move(reason));
        rows.push_back(std::move(row));
    }
    return rows;
}

office::CellFlaws ImportOutcome::RetryFlaws() const {
    office::CellFlaws flaws;
    for (std::size_t i = 0; i < failed.size(); ++i) {
        for (const auto& [column, flaw] : failed[i].flaws) {
            flaws[{static_cast<int>(i) + 2, column}] = flaw;
        }
    }
    return flaws;
}

office::Rows ImportOutcome::RetrySheet() const {
    office::Rows rows;
    rows.push_back(ImportColumnTitles());
    for (const FailedImportRow& f : failed) {
        office::Row row = f.cells;
        row.resize(ImportColumnTitles().size());
        rows.push_back(std::move(row));
    }
    return rows;
}

std::unique_ptr<OrgNode> BuildRowNode(const office::Row& row, const std::string& id, const std::string& parentId) {
    auto node = std::make_unique<OrgNode>();
    node->ID = id;
    node->PID = parentId;
    const bool department = !CellOf(row, kDepartment).empty();
    node->LX = department ? 0 : 1;
    node->MC = department ? CellOf(row, kDepartment) : CellOf(row, kName);
    node->BZ = CellOf(row, kRemark);
    node->DW = CellOf(row, kUnit);
    node->ZW = CellOf(row, kPost);
    node->ZWRQ = CellOf(row, kPostDate);
    node->JG = CellOf(row, kNative);
    node->ZZ = CellOf(row, kAddress);
    node->DABH = CellOf(row, kFileNumber);
    node->XB = CellOf(row, kSex);
    node->ZT = CellOf(row, kState);
    node->XL = CellOf(row, kEducation);
    node->ZZMM = CellOf(row, kPolitical);
    node->MZ = CellOf(row, kNation);
    node->ZJ = CellOf(row, kRank);
    node->CSRQ = CellOf(row, kBirth);
    node->CJGZSJ = CellOf(row, kStartWork);
    node->SFZ = CellOf(row, kIdCard);
    node->LXDH = CellOf(row, kPhone);
    node->SJ = CellOf(row, kMobile);
    node->YHM = CellOf(row, kUserName);
    node->YHMM = CellOf(row, kPassword);
    return node;
}

PersonImport::PersonImport(CDataAccess& db, ImportTarget& target, int edition, PasswordCipher cipher)
    : newId(NewGuidString), m_db(db), m_target(target), m_edition(edition), m_cipher(std::move(cipher)) {}

std::optional<std::string> PersonImport::RefusePerson(const OrgNode& node) {
    // A number of more than 15 digits has lost its last ones in the spreadsheet already: what is left
    // would look like another person's number.
    if (office::IsLostDigitsNumber(node.SFZ)) {
        return "身份证号码" + node.SFZ +
               "是以数字保存的，表格程序只保留数字的前15位：请将身份证列设为文本格式，"
               "重新输入号码后再导入！";
    }
    if (const std::optional<PersonRuleFailure> failure = CheckPersonRules(node, m_edition)) {
        return failure->message;
    }
    if (const std::optional<PersonRuleFailure> failure = CheckStorableText(node)) {
        return failure->message;
    }
    if (!node.YHM.empty()) {
        std::string error;
        switch (UserNameTaken(m_db, node.YHM, {}, error)) {
        case Lookup::Yes:
            return node.YHM + " 登录用户名已经存在！";
        case Lookup::Failed:
            return error;
        case Lookup::No:
            break;
        }
    }
    return std::nullopt;
}

ImportOutcome PersonImport::Run(const office::Rows& rows, const std::string& baseId, ImportTarget::Handle baseItem,
                                const office::CellFlaws& flaws) {
    ImportOutcome outcome;
    // The department rows below fill in; persons go below the last one, or below the base before any.
    bool inDepartment = false;
    bool departmentRefused = false;
    std::string departmentId;
    ImportTarget::Handle departmentItem = nullptr;

    // The row's flawed cells, by column.
    auto flawsOf = [&flaws](int sheetRow) {
        std::vector<std::pair<int, office::CellFlaw>> row;
        for (auto f = flaws.lower_bound({sheetRow, 0}); f != flaws.end() && f->first.first == sheetRow; ++f) {
            row.emplace_back(f->first.second, f->second);
        }
        return row;
    };
    auto refuse = [&](int sheetRow, const office::Row& row, std::string reason) {
        outcome.failed.push_back({sheetRow, row, std::move(reason), flawsOf(sheetRow)});
    };
    // Why the first flawed cell among the columns refuses the row; nullopt for none.
    auto flawReason = [&](int sheetRow, const office::Row& row, int firstColumn, int lastColumn) {
        std::optional<std::string> reason;
        for (const auto& [column, flaw] : flawsOf(sheetRow)) {
            if (column >= firstColumn && column <= lastColumn) {
                const std::size_t field = static_cast<std::size_t>(column - 1);
                reason = FlawReason(ImportColumnTitles()[field], flaw, CellOf(row, column - 1));
                break;
            }
        }
        return reason;
    };

    const int total = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i > 1 && afterRow) {
            afterRow(static_cast<int>(i) - 1, total);
        }
        const office::Row& row = rows[i];
        const int sheetRow = static_cast<int>(i) + 1;
        if (IsBlank(row)) {
            continue;
        }
        const std::string& departmentName = CellOf(row, kDepartment);
        if (!departmentName.empty()) {
            // A department row makes a new unit of its name and nothing else, whatever else the row holds;
            // a person named on it is counted as not imported.
            inDepartment = true;
            departmentRefused = true;
            if (std::optional<std::string> flawed = flawReason(sheetRow, row, 1, 1)) {
                refuse(sheetRow, row, std::move(*flawed));
                continue;
            }
            if (std::optional<std::string> unstorable = storable::CheckField("部门", departmentName)) {
                refuse(sheetRow, row, std::move(*unstorable));
                continue;
            }
            const std::string id = newId();
            const int order = m_target.CountChildren(baseItem) + 1;
            if (!m_db.Execute(InsertDepartmentStatement(baseId, id, departmentName, order))) {
                refuse(sheetRow, row, m_db.m_strError);
                continue;
            }
            departmentRefused = false;
            std::unique_ptr<OrgNode> node = BuildRowNode(row, id, baseId);
            node->XH = order;
            departmentId = id;
            departmentItem = m_target.AddNode(baseItem, std::move(node));
            ++outcome.departments;
            ++outcome.stored;
            // What was written for a person on the department's row is kept, whole, for another try.
            const bool personFields = std::any_of(row.begin() + std::min<std::size_t>(1, row.size()), row.end(),
                                                  [](const std::string& cell) { return !Trimmed(cell).empty(); });
            if (personFields) {
                ++outcome.personsOnDepartmentRows;
                refuse(sheetRow, row, kPersonOnDepartmentRow);
            }
            continue;
        }
        if (inDepartment && departmentRefused) {
            refuse(sheetRow, row, kDepartmentRefused);
            continue;
        }
        const std::string id = newId();
        const std::string& parentId = inDepartment ? departmentId : baseId;
        ImportTarget::Handle parentItem = inDepartment ? departmentItem : baseItem;
        if (std::optional<std::string> flawed = flawReason(sheetRow, row, 1, kColumnCount)) {
            refuse(sheetRow, row, std::move(*flawed));
            continue;
        }
        std::unique_ptr<OrgNode> node = BuildRowNode(row, id, parentId);
        if (const std::optional<std::string> reason = RefusePerson(*node)) {
            refuse(sheetRow, row, *reason);
            continue;
        }
        node->XH = m_target.CountChildren(parentItem) + 1;
        OrgNode stored = *node;
        if (!node->YHMM.empty()) {
            const std::optional<std::string> cipher = m_cipher ? m_cipher(node->YHMM) : std::nullopt;
            if (!cipher) {
                refuse(sheetRow, row, "密码无法加密保存！");
                continue;
            }
            stored.YHMM = *cipher;
        }
        if (!m_db.Execute(InsertStatement(stored))) {
            refuse(sheetRow, row, m_db.m_strError);
            continue;
        }
        node->YHMM = stored.YHMM;
        node->age = OrgNode::AgeFromBirthDate(node->CSRQ, OrgNodeLoader::CurrentYear());
        m_target.AddNode(parentItem, std::move(node));
        ++outcome.persons;
        ++outcome.stored;
    }
    if (total > 0 && afterRow) {
        afterRow(total, total);
    }
    return outcome;
}

} // namespace persons
