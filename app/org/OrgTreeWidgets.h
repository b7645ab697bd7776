#pragma once

#include "org/tree/OrgNode.h"

#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ui {
class ListCtrl;
struct ListRow;
} // namespace ui

// What the ordering dialog and the unit picker share: their own tree control in the place of a hidden
// frame, the tree images, and filling the tree from records of AD01 read by themselves; and how the lists of
// persons and their records are filled.
namespace orgwidgets {

// A tree control over the frame's rectangle made smaller by 1 pixel left, 4 top, 1 right and 1 bottom,
// marking the selected item in blue also without the focus.
QTreeWidget* CreateTree(QWidget* dialog, QWidget* frame, int controlId);
// The eleven 16-pixel images of the tree strip.
std::vector<QIcon> TreeIcons();
// The records a loader of the tree's outlines reads, in its order, read on a worker; empty, the clerk told why,
// when they cannot be read.
inline constexpr const char* kRecordsUnread = "读取单位和人员失败！";
using OutlineLoader = std::optional<std::vector<std::unique_ptr<OrgNode>>> (*)(CDataAccess&);
std::vector<std::unique_ptr<OrgNode>> ReadRecords(CDataAccess* db, OutlineLoader load);
// Fills the tree: the roots (the reporting client's own unit, else the records without a parent) with
// their subtrees, depth first. Records whose parent chain reaches no root stay out and are returned.
// Each item carries its record; the image is chosen by the callback (record, top level).
std::vector<std::unique_ptr<OrgNode>> FillTree(QTreeWidget* tree, std::vector<std::unique_ptr<OrgNode>>& records,
                                               bool reportClient, const std::string& reportUnitId,
                                               const std::vector<QIcon>& icons, int (*image)(const OrgNode&, bool));
OrgNode* NodeOf(const QTreeWidgetItem* item);
// The rows of a list that grow with the organisation (persons, their records), made on a worker behind the
// reading window when that takes long. The maker touches no widget.
std::vector<ui::ListRow> MakeRows(const std::function<std::vector<ui::ListRow>()>& make);
// The rows so made, handed to the list at once in place of its rows.
void FillList(ui::ListCtrl& list, const std::function<std::vector<ui::ListRow>()>& make);

} // namespace orgwidgets
