#pragma once

#include "org/persons/TypedForms.h"
#include "platform/office/Workbook.h"

#include <algorithm>
#include <string>
#include <string_view>

// The fields of the import sheet's rows, shared by the parts of the import.
namespace persons::fields {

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

// The row's text of the field, "" beyond the row.
inline const std::string& CellOf(const office::Row& row, int column) {
    static const std::string empty;
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : empty;
}

// A cell of spaces alone is blank.
inline bool IsBlankCell(std::string_view cell) {
    return TrimmedOfSpaces(cell).empty();
}

inline bool IsBlank(const office::Row& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return IsBlankCell(cell); });
}

} // namespace persons::fields
