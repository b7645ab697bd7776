#pragma once

#include <QTreeWidget>

#include <vector>

// The tree control of the panel. The control's own expandAll keeps every row it opens as expanded, persons too,
// and every row kept so is visited again on each later insertion or removal of a row: after 全部展开 a batch
// deletion of thousands of ticked persons in a unit of tens of thousands visited them thousands of times.
class OrgTreeControl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    // Expands (or collapses) the items given and lays the rows out once afterwards, not once an item.
    void SetExpandedInOnePass(const std::vector<QTreeWidgetItem*>& items, bool expand);
};
