/*
 * Gives a grid the shared report look and fills it row by row.
 */
#include "app/controls/ReportList.h"

#include "app/controls/CAppFonts.h"
#include "common/widgets/CGridListCtrl.h"

void PrepareReportList(CGridListCtrl& list) {
    list.SetExtendedStyle(list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
    list.setFont(CAppFonts::Dialog().QtFont());
    list.SetRowHeight(kReportRowHeight);
}

int InsertHiddenColumn(CGridListCtrl& list, int column, std::string_view heading) {
    return list.InsertColumn(column, heading, ui::LVCFMT_LEFT, 0);
}

int AppendReportRow(CGridListCtrl& list, const std::vector<std::string>& cells, bool numbered) {
    const int row = list.GetItemCount();
    // Numbering shifts the cells one column right: cells a and b appended to a grid of two rows
    // give 3, a, b.
    const int first = numbered ? 1 : 0;
    const std::string lead = numbered ? std::to_string(row + 1) : (cells.empty() ? std::string() : cells.front());
    if (list.InsertItem(row, lead) < 0) {
        return -1;
    }
    // Unnumbered rows go on with the second cell, because the first went in as the item's own
    // text.
    for (std::size_t i = numbered ? 0 : 1; i < cells.size(); ++i) {
        list.SetItemText(row, static_cast<int>(i) + first, cells[i]);
    }
    return row;
}
