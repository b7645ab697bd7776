#pragma once

#include <string>
#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Walking a tree control and naming its items. The null item stands for the tree's invisible root, whose
// children are the top-level items.

// The number of the item's direct children.
int CountTreeChildren(const QTreeWidget* tree, const QTreeWidgetItem* item);
// The 1-based place of the item among the children of its parent; an item that is not met gives the
// number of children.
int GetTreeSiblingIndex(const QTreeWidget* tree, const QTreeWidgetItem* item);
// The n-th direct child of the item counting from 1, or null for n of 0 or past the last child.
QTreeWidgetItem* GetTreeChildAt(const QTreeWidget* tree, const QTreeWidgetItem* item, int n);
// The texts of the item and its ancestors from the top level down, joined with the separator
// ("unit/department/person"); empty for the null item.
std::string GetTreeItemPath(const QTreeWidget* tree, const QTreeWidgetItem* item, std::string_view separator);

// Sets or clears the clip-siblings style of every other child of the window's parent; the window's own
// style is left as it is. Qt always paints siblings in their stacking order, so the style is a mark the
// windows carry for the code that asks for it.
void SetSiblingsClipStyle(QWidget* window, bool clip);
bool HasClipSiblingsStyle(const QWidget* window);
