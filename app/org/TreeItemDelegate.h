#pragma once

#include <QStyledItemDelegate>

// The tree's own drawing of the selected item: white text on pure blue with a blue frame round the text,
// while the tree is enabled. Warning levels show only in the item images.
class TreeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
