#include "app/org/OrgTreeControl.h"

void OrgTreeControl::SetExpandedInOnePass(const std::vector<QTreeWidgetItem*>& items, bool expand) {
    // With a layout pending, expanding or collapsing an item only records it.
    scheduleDelayedItemsLayout();
    for (QTreeWidgetItem* item : items) {
        item->setExpanded(expand);
    }
    executeDelayedItemsLayout();
}
