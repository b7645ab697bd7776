#pragma once

#include "platform/office/Workbook.h"

#include <set>
#include <string>
#include <vector>

// What each row below the import sheet's titles is, before anything is stored: a unit, a person, or a row
// of the roster that is neither and is told as not imported. Rosters are printed over pages and stacked, so
// their titles come again further down; they end in totals and in lines for signatures and notes, often
// merged across the row.
namespace persons {

enum class RowKind {
    Blank,
    Titles, // two cells or more equal the titles of their columns
    Totals, // 部门 or 姓名 is, or begins with, 合计/小计/总计/汇总; or 部门 or 姓名 is only a count ("2人", "共3人")
    NoteAsUnit, // 部门 alone, reading as a note ("填表人：…", "注：…。"), or merged across the row below the
                // last person of the rows
    NoteAsPerson, // 姓名 alone, reading as a note
    Unit,         // 部门 alone
    Person,       // a person's fields, with or without 部门
};

// The kinds of the rows (rows[0] the titles, which get Blank). mergedAcross: the rows, by their place in rows
// from 1, whose 部门 cell the file merged across the row.
std::vector<RowKind> KindsOfImportRows(const office::Rows& rows, const std::set<int>& mergedAcross = {});

// Why a row of the kind is not imported ("第6行是重复的标题行，未导入"), by its place in rows from 1; empty for
// the kinds that are imported.
std::string NotImportedReason(RowKind kind, int sheetRow);

} // namespace persons
