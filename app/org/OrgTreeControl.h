#pragma once

#include <QTreeWidget>

#include <vector>

// The tree control of the panel. The control's own expandAll keeps every row it opens as expanded, persons too,
// and every row kept so is visited again on each later insertion or removal of a row: after 全部展开 a batch
// deletion of thousands of ticked persons in a unit of tens of thousands visited them thousands of times.
//
// Its one column is as wide as the widest row shown so far, and at least as wide as the control, with a
// horizontal scroll bar where it is wider: in an organisation many levels deep a name far down is read whole.
// Fitting the column to every row would visit every open row at each layout (all the persons of a big unit);
// the rows painted are few, so each row is measured when it is first painted, and the column widens at once after
// the paint that found a wider one. It narrows again only when the rows are given up (Forget).
class OrgTreeControl : public QTreeWidget {
public:
    explicit OrgTreeControl(QWidget* parent = nullptr);

    // Expands (or collapses) the items given and lays the rows out once afterwards, not once an item.
    void SetExpandedInOnePass(const std::vector<QTreeWidgetItem*>& items, bool expand);

    // The rows are gone (the tree is reloaded): the column is as wide as the control again.
    void ForgetRowWidths();

    // The width the widest row painted so far needs, from the column's left edge.
    int WidestRow() const { return m_widestRow; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumn();

    mutable int m_widestRow = 0;
    mutable bool m_fitPosted = false;
};
