#include "app/org/OrgTreeItem.h"

QVariant OrgTreeItem::data(int column, int role) const {
    if (column == 0 && role == Qt::DecorationRole) {
        return m_image;
    }
    return QTreeWidgetItem::data(column, role);
}

void OrgTreeItem::setData(int column, int role, const QVariant& value) {
    if (column != 0 || role != Qt::DecorationRole) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    m_image = value;
    // Tells the tree the item changed, as the list of roles would; an item not yet in a tree tells no one.
    emitDataChanged();
}
