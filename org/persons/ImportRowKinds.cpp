#include "org/persons/ImportRowKinds.h"

#include "org/persons/ImportFields.h"
#include "org/persons/PersonImport.h"

#include <algorithm>
#include <array>

namespace persons {
namespace {

using namespace fields;

bool StartsWithAny(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&text](std::string_view w) { return text.starts_with(w); });
}

// The words that head a totals row, with the spaces that align them left out ("合　计").
bool IsTotalsText(std::string_view cell) {
    return StartsWithAny(WithoutSpaces(cell), {"合计", "小计", "总计", "汇总"});
}

// A count of persons in place of a name: "2人", "共3人", "12名".
bool IsCount(std::string_view cell) {
    std::string text = WithoutSpaces(cell);
    if (text.starts_with("共")) {
        text.erase(0, std::string_view("共").size());
    }
    std::size_t digits = 0;
    while (digits < text.size()) {
        if (text[digits] >= '0' && text[digits] <= '9') {
            ++digits;
        } else if (digits + 2 < text.size() && text.compare(digits, 2, "\xEF\xBC") == 0 &&
                   static_cast<unsigned char>(text[digits + 2]) >= 0x90 &&
                   static_cast<unsigned char>(text[digits + 2]) <= 0x99) {
            digits += 3; // a full-width digit
        } else {
            break;
        }
    }
    const std::string_view rest = std::string_view(text).substr(digits);
    return digits > 0 && (rest == "人" || rest == "名");
}

// A line under a roster rather than a name: signatures ("填表人：王五"), dates, notes ("注：…。").
bool ReadsAsNote(std::string_view cell) {
    return cell.find("：") != std::string_view::npos || cell.find(':') != std::string_view::npos ||
           cell.find("。") != std::string_view::npos;
}

int TitlesRepeated(const office::Row& row) {
    int repeated = 0;
    for (std::size_t f = 0; f < row.size(); ++f) {
        if (!IsBlankCell(row[f]) && FieldOfTitle(row[f]) == static_cast<int>(f)) {
            ++repeated;
        }
    }
    return repeated;
}

bool OnlyField(const office::Row& row, int field) {
    for (std::size_t f = 0; f < row.size(); ++f) {
        if (static_cast<int>(f) != field && !IsBlankCell(row[f])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<RowKind> KindsOfImportRows(const office::Rows& rows, const std::set<int>& mergedAcross) {
    std::vector<RowKind> kinds(rows.size(), RowKind::Blank);
    // From the foot up: a 部门 merged across its row is a note below the roster when no person follows it, and
    // a heading of the persons below it otherwise.
    bool personFollows = false;
    for (std::size_t i = rows.size(); i-- > 1;) {
        const office::Row& row = rows[i];
        const std::string& department = CellOf(row, kDepartment);
        const std::string& name = CellOf(row, kName);
        RowKind& kind = kinds[i];
        if (IsBlank(row)) {
            kind = RowKind::Blank;
        } else if (TitlesRepeated(row) >= 2) {
            kind = RowKind::Titles;
        } else if (IsTotalsText(department) || IsTotalsText(name) || IsCount(name) || IsCount(department)) {
            // A count under 部门 is the rest of a totals row whose 合计 stood in a column not read (序号).
            kind = RowKind::Totals;
        } else if (!IsBlankCell(department) && OnlyField(row, kDepartment)) {
            const bool merged = mergedAcross.count(static_cast<int>(i) + 1) > 0;
            kind = ReadsAsNote(department) || (merged && !personFollows) ? RowKind::NoteAsUnit : RowKind::Unit;
        } else if (!IsBlankCell(name) && OnlyField(row, kName) && ReadsAsNote(name)) {
            kind = RowKind::NoteAsPerson;
        } else {
            kind = RowKind::Person;
        }
        personFollows = personFollows || kind == RowKind::Person;
    }
    return kinds;
}

std::string NotImportedReason(RowKind kind, int sheetRow) {
    const std::string row = "第" + std::to_string(sheetRow) + "行";
    switch (kind) {
    case RowKind::Titles:
        return row + "是重复的标题行，未导入";
    case RowKind::Totals:
        return row + "是合计行，未导入";
    case RowKind::NoteAsUnit:
        return row + "像是表格下方的说明，未作为部门导入";
    case RowKind::NoteAsPerson:
        return row + "像是表格下方的说明，未作为人员导入";
    case RowKind::Blank:
    case RowKind::Unit:
    case RowKind::Person:
        break;
    }
    return {};
}

} // namespace persons
