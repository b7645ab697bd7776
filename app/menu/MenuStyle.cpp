#include "app/menu/MenuStyle.h"

#include "app/menu/FlatMenuHook.h"
#include "platform/gdi/Dc.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {
constexpr const char* kRecordProperty = "velmMenuRecord";
// The system widens every owner-drawn item it is told of by the width of a check mark less one; the
// measured widths of the records count on it, so that the longest text keeps its distance to the border.
constexpr int kCheckMarkAllowance = 12;
} // namespace

MenuStyle::MenuStyle() = default;

MenuStyle& MenuStyle::Instance() {
    // Owned by the application object, so it goes with it; menus never outlive the application.
    static MenuStyle* style = [] {
        auto* s = new MenuStyle;
        s->setParent(qApp);
        return s;
    }();
    return *style;
}

void MenuStyle::SetRecord(QAction* action, const CMenuEx::ItemRecord* record) {
    if (action != nullptr) {
        action->setProperty(kRecordProperty, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    }
}

const CMenuEx::ItemRecord* MenuStyle::RecordOf(const QAction* action) {
    if (action == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const CMenuEx::ItemRecord*>(action->property(kRecordProperty).value<quintptr>());
}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    const bool flat = IsFlatMenuWindow(widget);
    switch (metric) {
    case PM_MenuPanelWidth:
        return flat ? kFlatBorder : QProxyStyle::pixelMetric(metric, option, widget);
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return flat ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_Menu && IsFlatMenuWindow(widget)) {
        return size; // the flat border is all a caught menu adds to its items
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr || qobject_cast<const QMenu*>(widget) == nullptr) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    // Our items are measured from their text as the records are; a separator keeps a width of one so
    // that the menu does not skip it.
    CMenuEx::ItemRecord record;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        record.id = kMenuSeparator;
        record.heightBase = CMenuEx::kSeparatorHeight;
    } else {
        record.id = 1;
        record.width =
            CMenuEx::TextWidth(item->text.toStdString()) +
            (item->menuItemType == QStyleOptionMenuItem::SubMenu ? CMenuEx::kSubMenuExtra : CMenuEx::kCommandExtra);
    }
    int w = 0;
    int h = 0;
    CMenuEx::MeasureItem(record, w, h);
    if (!record.IsSeparator()) {
        w += kCheckMarkAllowance;
    }
    return {std::max(w, 1), h};
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (menu != nullptr && element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, QColor(255, 251, 247));
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (menu == nullptr || element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    CMenuEx::ItemRecord fallback;
    const CMenuEx::ItemRecord* record = RecordOf(menu->actionAt(option->rect.center()));
    if (record == nullptr) {
        // A menu of someone else's: drawn the same way from what the option tells.
        fallback.text = item->text.toStdString();
        fallback.id = item->menuItemType == QStyleOptionMenuItem::Separator ? kMenuSeparator : 1;
        record = &fallback;
    }
    CMenuEx::ItemState state;
    state.selected = (option->state & State_Selected) != 0;
    state.grayed = (option->state & State_Enabled) == 0;
    state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const QRect r = option->rect;
    gdi::Dc dc(*painter);
    CMenuEx::DrawItem(dc, *record, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, state);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    if (qobject_cast<const QMenu*>(widget) != nullptr) {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, QColor(255, 251, 247));
            return;
        }
        if (element == PE_FrameMenu && IsFlatMenuWindow(widget)) {
            return; // the hook paints the flat frame over the finished menu
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
