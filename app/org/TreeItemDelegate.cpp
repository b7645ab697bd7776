/*
 * Paints tree items so that a selected one gets a blue bar only as wide as its text. Items that
 * are unselected or disabled go to Qt's own painting, without the focus frame.
 */
#include "app/org/TreeItemDelegate.h"

#include <QApplication>
#include <QPainter>

void TreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    // Fills in text, icon and check state from the index; the rectangles below are measured from
    // them.
    initStyleOption(&opt, index);
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const bool enabled = (opt.state & QStyle::State_Enabled) != 0;
    if (!selected || !enabled) {
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The 6 extra pixels are 3 on each side, matching the shift at drawText: a text 40 wide gets a
    // bar of 46, cut to the item's text area if that is narrower.
    const int textWidth = opt.fontMetrics.horizontalAdvance(opt.text) + 6;
    textRect.setWidth(std::min(textRect.width(), textWidth));

    painter->save();
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem check = opt;
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        check.state = check.state & ~QStyle::State_HasFocus;
        check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
    if (!opt.icon.isNull()) {
        // Units have a picture of their own for the selection; persons keep theirs untinted.
        const bool ownSelected = !opt.icon.availableSizes(QIcon::Selected).isEmpty();
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, ownSelected ? QIcon::Selected : QIcon::Normal);
    }
    painter->fillRect(textRect, QColor(0, 0, 255));
    painter->setPen(QColor(255, 255, 255));
    painter->setFont(opt.font);
    painter->drawText(textRect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, opt.text);
    painter->setPen(QColor(0, 0, 255));
    painter->setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's right and
    // bottom, hence the -1.
    painter->drawRect(textRect.adjusted(0, 0, -1, -1));
    painter->restore();
}
