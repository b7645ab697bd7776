#pragma once

#include <QTreeWidgetItem>
#include <QVariant>

struct OrgNode;

// An item of the tree panel that holds its record and its image itself. Kept in the item's data, each gave every
// one of tens of thousands of items a list of roles to build, and the list already there to copy.
class OrgTreeItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    explicit OrgTreeItem(OrgNode* node) : QTreeWidgetItem(kType), m_node(node) {}

    OrgNode* Node() const { return m_node; }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    OrgNode* m_node;
    QVariant m_image;
};
