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

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The field a title heads, -1 for none.
int FieldOfTitle(const std::string& title) {
    const std::vector<std::string>& titles = ImportColumnTitles();
    const auto found = std::find(titles.begin(), titles.end(), Trimmed(title));
    return found == titles.end() ? -1 : static_cast<int>(found - titles.begin());
}

} // namespace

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
        summary += "；" + std::to_string(personsOnDepartmentRows) + " 个部门行上填写的人员未导入（部门行只新增部门）";
    }
    return summary;
}

std::optional<PlacedRows> PlaceImportRows(const office::Sheet& sheet, const std::function<void()>& tick) {
    const int lastRow = sheet.LastUsedRow();
    const int lastColumn = sheet.UsedRange().LastColumn();
    PlacedRows placed;
    std::vector<int> columnOf(kColumnCount, 0); // the file's column of each field, 0 for none
    for (int r = 1; r <= std::min(lastRow, kTitleSearchRows) && placed.titleRow == 0; ++r) {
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
            placed.titleRow = r;
            columnOf = std::move(found);
        }
    }
    if (placed.titleRow == 0) {
        return std::nullopt;
    }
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
    return placed;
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

ImportOutcome PersonImport::Run(const office::Rows& rows, const std::string& baseId, ImportTarget::Handle baseItem) {
    ImportOutcome outcome;
    // The department rows below fill in; persons go below the last one, or below the base before any.
    bool inDepartment = false;
    bool departmentRefused = false;
    std::string departmentId;
    ImportTarget::Handle departmentItem = nullptr;

    auto refuse = [&outcome](int sheetRow, const office::Row& row, std::string reason) {
        outcome.failed.push_back({sheetRow, row, std::move(reason)});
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
            if (!CellOf(row, kName).empty()) {
                ++outcome.personsOnDepartmentRows;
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
