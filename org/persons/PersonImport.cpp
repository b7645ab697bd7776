#include "org/persons/PersonImport.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "common/text/StorableText.h"
#include "org/persons/PersonRules.h"
#include "org/persons/ImportFields.h"
#include "org/persons/PersonStore.h"
#include "org/persons/TypedForms.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace persons {
namespace {

using namespace fields;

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

// The flawed cells of the rows kept for another try, by their places among them below the titles; the password
// column's only where the password stays in the rows.
office::CellFlaws FlawsOfKeptRows(const std::vector<FailedImportRow>& failed, bool password) {
    office::CellFlaws flaws;
    int row = 1;
    for (const FailedImportRow& f : failed) {
        if (f.passedOver) {
            continue;
        }
        ++row;
        for (const auto& [column, flaw] : f.flaws) {
            if (password || column != kPassword + 1) {
                flaws[{row, column}] = flaw;
            }
        }
    }
    return flaws;
}

} // namespace

std::string ImportOutcome::Summary() const {
    const std::string notImported = std::to_string(failed.size()) + " 行未导入";
    if (!error.empty()) {
        return "导入失败：" + error;
    }
    if (stored == 0) {
        return failed.empty() ? "没有可导入的行" : "导入失败：" + notImported;
    }
    return "成功导入 " + std::to_string(stored) + " 行（新增部门 " + std::to_string(departments) + " 个，人员 " +
           std::to_string(persons) + " 人），" + notImported;
}

bool ImportOutcome::AnyToTryAgain() const {
    return std::any_of(failed.begin(), failed.end(), [](const FailedImportRow& f) { return !f.passedOver; });
}

std::string ImportOutcome::UncountedText() const {
    std::string text;
    for (const stats::UncountedValue& value : uncounted) {
        text += (text.empty() ? std::string() : std::string("\r\n")) + stats::UncountedNote(value);
    }
    return text.empty() ? text : "导入的人员中，以下信息不在统计的分类中：\r\n" + text;
}

office::Rows ImportOutcome::FailedSheet() const {
    office::Rows rows;
    office::Row titles = ImportColumnTitles();
    titles.push_back(kFailedReasonTitle);
    rows.push_back(std::move(titles));
    for (const FailedImportRow& f : failed) {
        if (f.passedOver) {
            continue;
        }
        office::Row row = f.cells;
        row.resize(ImportColumnTitles().size());
        row[kPassword].clear();
        // A formula without a result stays one (FailedFlaws), so that the file saved is refused again for it.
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

office::CellFlaws ImportOutcome::FailedFlaws() const {
    return FlawsOfKeptRows(failed, false);
}

office::CellFlaws ImportOutcome::RetryFlaws() const {
    return FlawsOfKeptRows(failed, true);
}

office::Rows ImportOutcome::RetrySheet() const {
    office::Rows rows;
    rows.push_back(ImportColumnTitles());
    for (const FailedImportRow& f : failed) {
        if (f.passedOver) {
            continue;
        }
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
    const std::string department = KeptName(CellOf(row, kDepartment));
    node->LX = department.empty() ? 1 : 0;
    node->MC = department.empty() ? CellOf(row, kName) : department;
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
    KeepTypedForms(*node);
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

bool PersonImport::FindStandingUnit(const std::string& baseId, ImportTarget::Handle baseItem, const std::string& name,
                                    std::optional<Unit>& unit, std::string& error) {
    const std::string parent = baseId.empty() ? "(PID='' or PID is null)" : "PID='" + SqlEscapeText(baseId) + "'";
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!m_db.OpenRecordset(
            "select ID from AD01 where LX=0 and MC='" + SqlEscapeText(name) + "' and " + parent + " order by XH", rs)) {
        error = m_db.m_strError;
        return false;
    }
    if (rs->IsEOF()) {
        unit.reset();
        return true;
    }
    const std::string id = CFuncString::VariantToString(rs->GetCollect(0L));
    rs->Close();
    ado::RecordsetPtr children = ado::Recordset::Create();
    if (!m_db.OpenRecordset("select count(*) from AD01 where PID='" + SqlEscapeText(id) + "'", children) ||
        children->IsEOF()) {
        error = m_db.m_strError;
        return false;
    }
    const int count = CFuncString::StringToInt(CFuncString::VariantToString(children->GetCollect(0L)));
    children->Close();
    unit = Unit{id, m_target.StandingUnit(baseItem, id, count)};
    return true;
}

void PersonImport::LeaveOutRepeats(const RepeatedPersons& found) {
    m_leaveOutRepeats = true;
    m_storedNumbers = found.stored;
}

ImportOutcome PersonImport::Run(const office::Rows& rows, const std::string& baseId, ImportTarget::Handle baseItem,
                                const office::CellFlaws& flaws, const std::set<int>& mergedAcross) {
    ImportOutcome outcome;
    const std::vector<RowKind> kinds = KindsOfImportRows(rows, mergedAcross);
    // The department the rows below fill in: none before the first row that names one. Its unit stands once a
    // unit row made it, a person's row found it below the base, or its first person stored made it.
    struct Department {
        bool named = false;
        bool refused = false;
        std::string name;
        std::optional<Unit> unit;
    };
    Department department;
    // The units below the base by their names, as the rows made or found them: the last made of a name.
    std::map<std::string, Unit> units;
    // The numbers of the persons stored by this run, each with its row.
    std::map<std::string, int> storedNumbers;

    // The row's flawed cells, by column.
    auto flawsOf = [&flaws](int sheetRow) {
        std::vector<std::pair<int, office::CellFlaw>> row;
        for (auto f = flaws.lower_bound({sheetRow, 0}); f != flaws.end() && f->first.first == sheetRow; ++f) {
            row.emplace_back(f->first.second, f->second);
        }
        return row;
    };
    // A person's row kept for another try names the department of the rows above it (unless that department
    // was refused too, and is kept above it), so that it comes into that department when it comes alone.
    auto refuse = [&](int sheetRow, const office::Row& row, std::string reason, bool passedOver = false) {
        office::Row kept = row;
        if (kinds[static_cast<std::size_t>(sheetRow) - 1] == RowKind::Person && department.named &&
            !department.refused && IsBlankCell(CellOf(row, kDepartment))) {
            kept.resize(std::max<std::size_t>(kept.size(), 1));
            kept[kDepartment] = department.name;
        }
        outcome.failed.push_back({sheetRow, std::move(kept), std::move(reason), flawsOf(sheetRow), passedOver});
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
    // A new unit of the name below the base: its node, numbered after the base's children.
    auto unitNode = [&](const std::string& name) {
        office::Row unitRow(kColumnCount);
        unitRow[kDepartment] = name;
        std::unique_ptr<OrgNode> node = BuildRowNode(unitRow, newId(), baseId);
        node->XH = m_target.CountChildren(baseItem) + 1;
        return node;
    };
    // The unit stored and added below the base.
    auto addUnit = [&](std::unique_ptr<OrgNode> node) {
        const std::string id = node->ID;
        const std::string name = node->MC;
        Unit made{id, m_target.AddNode(baseItem, std::move(node))};
        units[name] = made;
        ++outcome.departments;
        return made;
    };

    const int total = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i > 1 && afterRow) {
            afterRow(static_cast<int>(i) - 1, total);
        }
        const office::Row& row = rows[i];
        const int sheetRow = static_cast<int>(i) + 1;
        const RowKind kind = kinds[i];
        if (kind == RowKind::Blank) {
            continue;
        }
        if (kind != RowKind::Unit && kind != RowKind::Person) {
            refuse(sheetRow, row, NotImportedReason(kind, sheetRow), true);
            continue;
        }
        const std::string departmentName = KeptName(CellOf(row, kDepartment));
        if (!departmentName.empty()) {
            department = Department{true, true, departmentName, std::nullopt};
            if (std::optional<std::string> flawed = flawReason(sheetRow, row, 1, 1)) {
                refuse(sheetRow, row, std::move(*flawed));
                continue;
            }
            if (std::optional<std::string> unstorable = storable::CheckField("部门", departmentName)) {
                refuse(sheetRow, row, std::move(*unstorable));
                continue;
            }
            if (kind == RowKind::Unit) {
                // A department row makes a new unit of its name.
                std::unique_ptr<OrgNode> node = unitNode(departmentName);
                if (!m_db.Execute(InsertDepartmentStatement(baseId, node->ID, node->MC, node->XH))) {
                    refuse(sheetRow, row, m_db.m_strError);
                    continue;
                }
                department.unit = addUnit(std::move(node));
                department.refused = false;
                ++outcome.stored;
                continue;
            }
            // A person of a department named on the person's own row: the unit of that name that stands below
            // the base is taken, or made with the first person of it that is stored.
            if (const auto known = units.find(departmentName); known != units.end()) {
                department.unit = known->second;
            } else {
                std::string error;
                std::optional<Unit> standing;
                if (!FindStandingUnit(baseId, baseItem, departmentName, standing, error)) {
                    refuse(sheetRow, row, std::move(error));
                    continue;
                }
                if (standing) {
                    units[departmentName] = *standing;
                }
                department.unit = standing;
            }
            department.refused = false;
        } else if (department.named && department.refused) {
            refuse(sheetRow, row, kDepartmentRefused);
            continue;
        }
        if (std::optional<std::string> flawed = flawReason(sheetRow, row, 1, kColumnCount)) {
            refuse(sheetRow, row, std::move(*flawed));
            continue;
        }
        // The unit to make with this person, when its department has none yet.
        std::unique_ptr<OrgNode> newUnit = department.named && !department.unit ? unitNode(department.name) : nullptr;
        const std::string parentId = newUnit ? newUnit->ID : department.named ? department.unit->id : baseId;
        ImportTarget::Handle parentItem = department.named && department.unit ? department.unit->item : baseItem;
        office::Row personRow = row;
        if (!personRow.empty()) {
            personRow[kDepartment].clear();
        }
        std::unique_ptr<OrgNode> node = BuildRowNode(personRow, newId(), parentId);
        if (m_leaveOutRepeats && !node->SFZ.empty()) {
            const auto holder = m_storedNumbers.find(node->SFZ);
            const auto earlier = storedNumbers.find(node->SFZ);
            if (holder != m_storedNumbers.end() || earlier != storedNumbers.end()) {
                refuse(sheetRow, row,
                       holder != m_storedNumbers.end() ? RepeatedReason(holder->second, 0)
                                                       : RepeatedReason({}, earlier->second),
                       true);
                continue;
            }
        }
        if (const std::optional<std::string> reason = RefusePerson(*node)) {
            refuse(sheetRow, row, *reason);
            continue;
        }
        node->XH = newUnit ? 1 : m_target.CountChildren(parentItem) + 1;
        OrgNode stored = *node;
        if (!node->YHMM.empty()) {
            const std::optional<std::string> cipher = m_cipher ? m_cipher(node->YHMM) : std::nullopt;
            if (!cipher) {
                refuse(sheetRow, row, "密码无法加密保存！");
                continue;
            }
            stored.YHMM = *cipher;
        }
        // A new unit and its first person are stored together or not at all.
        const bool written =
            newUnit ? m_db.ExecuteBatch({InsertDepartmentStatement(baseId, newUnit->ID, newUnit->MC, newUnit->XH),
                                         InsertStatement(stored)})
                    : m_db.Execute(InsertStatement(stored));
        if (!written) {
            refuse(sheetRow, row, m_db.m_strError);
            continue;
        }
        if (newUnit) {
            department.unit = addUnit(std::move(newUnit));
            parentItem = department.unit->item;
        }
        if (!node->SFZ.empty()) {
            storedNumbers.emplace(node->SFZ, sheetRow);
        }
        node->YHMM = stored.YHMM;
        node->age = OrgNode::AgeFromBirthDate(node->CSRQ, OrgNodeLoader::CurrentYear());
        stats::NoteUncountedValues(*node, outcome.uncounted);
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