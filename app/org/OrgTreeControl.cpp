#include "app/org/OrgTreeControl.h"

#include <QHeaderView>
#include <QMetaObject>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Air after a name, so that its last character never touches the edge.
constexpr int kRowTail = 8;

} // namespace

OrgTreeControl::OrgTreeControl(QWidget* parent) : QTreeWidget(parent) {
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
}

void OrgTreeControl::SetExpandedInOnePass(const std::vector<QTreeWidgetItem*>& items, bool expand) {
    // With a layout pending, expanding or collapsing an item only records it.
    scheduleDelayedItemsLayout();
    for (QTreeWidgetItem* item : items) {
        item->setExpanded(expand);
    }
    executeDelayedItemsLayout();
}

void OrgTreeControl::ForgetRowWidths() {
    m_widestRow = 0;
    FitColumn();
}

void OrgTreeControl::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, options, index);
    // The row's indentation as the control lays it out, then its picture and its name as its delegate sizes them.
    const int left = visualRect(index).left() + horizontalOffset();
    const int needed = left + itemDelegateForIndex(index)->sizeHint(options, index).width() + kRowTail;
    if (needed <= m_widestRow) {
        return;
    }
    m_widestRow = needed;
    if (!m_fitPosted && needed > columnWidth(0)) {
        // Not inside the paint: the new width lays the control out and paints it again.
        m_fitPosted = true;
        auto* self = const_cast<OrgTreeControl*>(this);
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->m_fitPosted = false;
                self->FitColumn();
            },
            Qt::QueuedConnection);
    }
}

void OrgTreeControl::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    FitColumn();
}

void OrgTreeControl::FitColumn() {
    const int width = std::max(m_widestRow, viewport()->width());
    if (columnWidth(0) != width) {
        setColumnWidth(0, width);
    }
}
