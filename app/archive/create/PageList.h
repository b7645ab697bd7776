#pragma once

#include <string>

class CCheckListCtrl;

// The page lists of the scanning dialogs: checked rows of numbered file names, each row keeping the full
// path of its file in a hidden last column, so that files of sub-folders keep their place.
namespace pagelist {

// Styles, the check header and the columns ("序号" 40 centred, "文件名" 260 or 320 centred, then
// hidden ones: with lxColumn the "LX" column, then the full path).
void SetUp(CCheckListCtrl& list, int nameWidth, bool lxColumn);
// Appends a row: number, file name, LX ("0" folder file, "1" scanned page) when the list has it, path.
void AddRow(CCheckListCtrl& list, const std::string& path, const std::string& lx, bool checked);
std::string PathOf(const CCheckListCtrl& list, int row);
// Moves the selected row one place up or down, keeping its texts and tick; rows are numbered again
// and the moved row stays selected. Nothing happens without a selection or at the end.
void MoveSelected(CCheckListCtrl& list, bool up);

// The folder for scanned pages: the program's own working folder, ending in "/".
std::string ScanFolder();

} // namespace pagelist
