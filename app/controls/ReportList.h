#pragma once

#include <string>
#include <string_view>
#include <vector>

class CGridListCtrl;

// How the dialogs show rows from the database: full-row selection, rows 22 pixels high in the list font,
// ids in columns of width 0 that are neither drawn nor copied, and a row-number column "序号" counting
// 1, 2, 3 as rows are added.
inline constexpr int kReportRowHeight = 22;
inline constexpr std::string_view kRowNumberHeading = "序号";

void PrepareReportList(CGridListCtrl& list);
// Inserts a column that carries ids: it keeps its cells for GetCellText and is never shown.
int InsertHiddenColumn(CGridListCtrl& list, int column, std::string_view heading);
// Appends a row: its number in column 0 when the list counts its rows, then the cells in order.
int AppendReportRow(CGridListCtrl& list, const std::vector<std::string>& cells, bool numbered);
