/*
 * Keeps a list of page files in a check list control, with the control itself as the only store.
 * SetUp must run first, because the other functions work out from the column count where the path
 * is and whether there is an LX column.
 */
#include "app/archive/create/PageList.h"

#include "app/controls/CCheckListCtrl.h"
#include "common/file/CFuncFile.h"
#include "forms/io/WorkingFolder.h"

namespace pagelist {

namespace {

// The path is always the last column: index 2 without LX, 3 with it. A column added behind it
// would break PathOf.
int PathColumn(const CCheckListCtrl& list) {
    return list.GetColumnCount() - 1;
}

} // namespace

void SetUp(CCheckListCtrl& list, int nameWidth, bool lxColumn) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES);
    list.InsertColumn(0, "序号", ui::LVCFMT_CENTER, 40);
    list.InsertColumn(1, "文件名", ui::LVCFMT_CENTER, nameWidth);
    int next = 2;
    if (lxColumn) {
        list.InsertColumn(next++, "LX", ui::LVCFMT_LEFT, 0);
    }
    list.InsertColumn(next, "", ui::LVCFMT_LEFT, 0);
    list.InitCheckHeader();
}

void AddRow(CCheckListCtrl& list, const std::string& path, const std::string& lx, bool checked) {
    const int row = list.GetItemCount();
    list.InsertItem(row, std::to_string(row + 1));
    list.SetItemText(row, 1, CFuncFile::GetFileTitleFromPath(path, true));
    // Four columns mean that LX is present. With three, index 2 is the path column.
    if (list.GetColumnCount() > 3) {
        list.SetItemText(row, 2, lx);
    }
    list.SetItemText(row, PathColumn(list), path);
    list.SetCheck(row, checked);
}

std::string PathOf(const CCheckListCtrl& list, int row) {
    return list.GetItemText(row, PathColumn(list));
}

// The row is read, deleted and inserted again, so anything stored on it besides its texts and tick
// is not carried over.
void MoveSelected(CCheckListCtrl& list, bool up) {
    const int row = list.GetNextSelectedItem(-1);
    const int count = list.GetItemCount();
    if (row < 0 || (up && row == 0) || (!up && row == count - 1)) {
        return;
    }
    const int columns = list.GetColumnCount();
    std::vector<std::string> texts;
    for (int c = 1; c < columns; ++c) {
        texts.push_back(list.GetItemText(row, c));
    }
    const bool checked = list.GetCheck(row);
    list.DeleteItem(row);
    // The target holds after the deletion: moving row 2 down, old row 3 slides to 2 and the moved
    // row goes in at 3.
    const int target = up ? row - 1 : row + 1;
    list.InsertItem(target, "");
    for (int c = 1; c < columns; ++c) {
        list.SetItemText(target, c, texts[static_cast<std::size_t>(c - 1)]);
    }
    list.SetCheck(target, checked);
    // Numbers follow position, so column 0 was left out of the saved texts and is rewritten here
    // for the whole list.
    for (int r = 0; r < list.GetItemCount(); ++r) {
        list.SetItemText(r, 0, std::to_string(r + 1));
    }
    list.SetItemState(target, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list.EnsureVisible(target, false);
}

std::string ScanFolder() {
    return forms::WorkingFolder();
}

} // namespace pagelist
