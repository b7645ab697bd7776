#include "org/persons/RepeatedPersons.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "org/persons/ImportFields.h"
#include "org/persons/ImportRowKinds.h"

#include <algorithm>
#include <functional>

namespace persons {
namespace {

using namespace fields;

// The rows named in the question; the others are counted.
constexpr std::size_t kRowsNamed = 10;

struct UnitRow {
    std::string parent;
    std::string name;
};

// Whether the unit stands below the base (or is it), walking up its parents; the answers are kept for the
// units on the way. A parent chain that goes round is below nothing.
bool BelowBase(const std::string& unit, const std::string& baseId, const std::map<std::string, UnitRow>& units,
               std::map<std::string, bool>& known) {
    std::vector<std::string> path;
    std::string at = unit;
    bool below = false;
    for (std::size_t steps = 0; steps <= units.size(); ++steps) {
        if (at == baseId) {
            below = true;
            break;
        }
        if (const auto answered = known.find(at); answered != known.end()) {
            below = answered->second;
            break;
        }
        const auto row = units.find(at);
        if (row == units.end()) {
            break;
        }
        path.push_back(at);
        at = row->second.parent;
    }
    for (const std::string& p : path) {
        known[p] = below;
    }
    return below;
}

} // namespace

std::string RepeatedReason(const StoredHolder& holder, int earlierRow) {
    if (earlierRow > 0) {
        return "身份证号码与第" + std::to_string(earlierRow) + "行相同，未导入";
    }
    return "身份证号码与已有人员“" + holder.name + "”" + (holder.unit.empty() ? "" : "（" + holder.unit + "）") +
           "相同，未导入";
}

std::string RepeatedPersons::Question() const {
    std::string text = "以下 " + std::to_string(rows.size()) + " 行人员的身份证号码已有人员使用：";
    for (std::size_t i = 0; i < rows.size() && i < kRowsNamed; ++i) {
        const RepeatedRow& r = rows[i];
        text += "\n第" + std::to_string(r.sheetRow) + "行 " + r.name + " " + r.idCard + "：" +
                (r.earlierRow > 0
                     ? "与第" + std::to_string(r.earlierRow) + "行相同"
                     : "已有人员“" + r.holder.name + "”" + (r.holder.unit.empty() ? "" : "（" + r.holder.unit + "）"));
    }
    if (rows.size() > kRowsNamed) {
        text += "\n……等 " + std::to_string(rows.size()) + " 行";
    }
    return text + "\n\n是否仍然导入这些行？选“否”则这些行不导入。";
}

RepeatedPersons FindRepeatedPersons(CDataAccess& db, const office::Rows& rows, const std::string& baseId,
                                    const std::set<int>& mergedAcross) {
    RepeatedPersons found;
    // The numbers of the sheet's persons, each with the first row that holds it.
    const std::vector<RowKind> kinds = KindsOfImportRows(rows, mergedAcross);
    std::map<std::string, int> firstRow;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string number = IdCardAsSearched(CellOf(rows[i], kIdCard));
        if (kinds[i] != RowKind::Person || number.empty()) {
            continue;
        }
        const int sheetRow = static_cast<int>(i) + 1;
        const auto [first, added] = firstRow.emplace(number, sheetRow);
        if (!added) {
            found.rows.push_back({sheetRow, KeptName(CellOf(rows[i], kName)), number, {}, first->second});
        }
    }
    if (firstRow.empty()) {
        return found;
    }
    // Each row of the statement handed to the reader; false with the database's error text when the statement
    // or a step through its rows fails.
    auto readRows = [&db, &found](const std::string& sql, const std::function<void(const ado::RecordsetPtr&)>& read) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!db.OpenRecordsetForward(sql, rs)) {
            found.error = db.m_strError;
            return false;
        }
        for (; !rs->IsEOF();) {
            read(rs);
            if (!rs->MoveNext()) {
                found.error = rs->GetLastError().GetDescription();
                return false;
            }
        }
        return true;
    };
    std::map<std::string, UnitRow> units;
    const bool unitsRead = readRows("select ID,PID,MC from AD01 where LX=0", [&units](const ado::RecordsetPtr& rs) {
        units[CFuncString::VariantToString(rs->GetCollect(0L))] = {CFuncString::VariantToString(rs->GetCollect(1L)),
                                                                   CFuncString::VariantToString(rs->GetCollect(2L))};
    });
    // Every person with a number: numbers stored before they were kept in one form (a lower-case x, spaces, an
    // apostrophe) are found too.
    std::map<std::string, bool> known;
    found.ok =
        unitsRead && readRows("select PID,MC,SFZ from AD01 where LX=1 and SFZ is not null and SFZ<>''",
                              [&](const ado::RecordsetPtr& rs) {
                                  const std::string number =
                                      IdCardAsSearched(CFuncString::VariantToString(rs->GetCollect(2L)));
                                  if (firstRow.count(number) == 0 || found.stored.count(number) > 0) {
                                      return;
                                  }
                                  const std::string parent = CFuncString::VariantToString(rs->GetCollect(0L));
                                  if (!baseId.empty() && !BelowBase(parent, baseId, units, known)) {
                                      return;
                                  }
                                  const auto unit = units.find(parent);
                                  found.stored[number] = {CFuncString::VariantToString(rs->GetCollect(1L)),
                                                          unit == units.end() ? std::string() : unit->second.name};
                              });
    if (!found.ok) {
        found.rows.clear();
        found.stored.clear();
        return found;
    }
    // The rows whose number is stored, in their order among the repeats of the sheet.
    std::vector<RepeatedRow> all;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string number = IdCardAsSearched(CellOf(rows[i], kIdCard));
        const auto holder = found.stored.find(number);
        if (kinds[i] == RowKind::Person && holder != found.stored.end() &&
            firstRow[number] == static_cast<int>(i) + 1) {
            all.push_back({static_cast<int>(i) + 1, KeptName(CellOf(rows[i], kName)), number, holder->second, 0});
        }
    }
    all.insert(all.end(), found.rows.begin(), found.rows.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const RepeatedRow& a, const RepeatedRow& b) { return a.sheetRow < b.sheetRow; });
    found.rows = std::move(all);
    return found;
}

} // namespace persons
