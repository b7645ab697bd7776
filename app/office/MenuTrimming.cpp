/*
 * Turns a menu resource into a pop-up and carries the choice back to its owner. The items are
 * copied, stripped of unwanted commands and grayed by the caller's query, then shown by the
 * installed presenter or, without one, by a plain Qt menu. The presenter is the only state shared
 * between calls, and a mutex guards it.
 */
#include "app/office/MenuTrimming.h"

#include "app/menu/MenuResources.h"
#include "platform/ui/Dialog.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

#include <algorithm>
#include <mutex>

namespace {

constexpr const char* kIdProperty = "velmCommandId";

struct PresenterState {
    std::mutex mutex;
    PopupMenuPresenter presenter;
};

PresenterState& State() {
    static PresenterState state;
    return state;
}

void AddItems(QMenu& menu, const MenuItems& items) {
    for (const MenuItem& item : items) {
        const QString text = QString::fromStdString(item.text);
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsSubMenu()) {
            // The new QMenu belongs to the parent menu, which frees it, so the recursion may fill
            // it through a reference.
            AddItems(*menu.addMenu(text), item.items);
        } else {
            QAction* action = menu.addAction(text);
            action->setProperty(kIdProperty, item.id);
            action->setEnabled(!item.grayed);
        }
    }
}

int ShowPlainMenu(const MenuItems& items, const QPoint& screenPoint, QWidget* owner) {
    QMenu menu(owner);
    AddItems(menu, items);
    const QAction* chosen = menu.exec(screenPoint);
    // A menu closed without a choice gives a null action and so 0, the same value that stands for
    // "none" throughout.
    return chosen != nullptr ? chosen->property(kIdProperty).toInt() : 0;
}

void GrayDisabledCommands(MenuItems& items, const CommandEnabledQuery& enabled) {
    for (MenuItem& item : items) {
        if (item.IsSubMenu()) {
            GrayDisabledCommands(item.items, enabled);
        } else if (!item.IsSeparator()) {
            item.grayed = !enabled(item.id);
        }
    }
}

} // namespace

MenuItems TrimmedPopupItems(int menuId, const std::vector<int>& leaveOut) {
    const MenuItems* resource = FindMenuResource(menuId);
    if (resource == nullptr) {
        return {};
    }
    const auto first =
        std::find_if(resource->begin(), resource->end(), [](const MenuItem& i) { return i.IsSubMenu(); });
    if (first == resource->end()) {
        return {};
    }
    // A copy, because the resource list is shared by every caller and must stay whole for the next
    // pop-up.
    MenuItems items = first->items;
    for (int id : leaveOut) {
        RemoveMenuCommand(items, id);
    }
    // Must follow the removals, which leave separators behind: if every command of a flat menu
    // goes, the separators go too, and LoadTrimmedMenu sees an empty list and shows nothing.
    RemoveRedundantMenuSeparators(items);
    return items;
}

int LoadTrimmedMenu(int menuId, const QPoint& screenPoint, QWidget* owner, const std::vector<int>& leaveOut,
                    const CommandEnabledQuery& enabled) {
    MenuItems items = TrimmedPopupItems(menuId, leaveOut);
    if (items.empty()) {
        return 0;
    }
    if (enabled) {
        GrayDisabledCommands(items, enabled);
    }
    // The presenter is copied under the lock and called after its release, so an open menu does
    // not block SetPopupMenuPresenter and a presenter may itself replace the presenter without a
    // deadlock.
    PopupMenuPresenter presenter;
    {
        std::lock_guard lock(State().mutex);
        presenter = State().presenter;
    }
    int chosen = presenter ? presenter(items, screenPoint, owner) : ShowPlainMenu(items, screenPoint, owner);
    // A grayed command never runs, whoever answered for the menu.
    if (chosen > 0 && enabled && !enabled(chosen)) {
        chosen = 0;
    }
    if (chosen > 0) {
        // An owner that is null or no ui::Dialog gets no call; the chosen id is still returned for
        // the caller to act on.
        if (auto* dialog = dynamic_cast<ui::Dialog*>(owner)) {
            dialog->OnCommand(chosen);
        }
    }
    return chosen;
}

void SetPopupMenuPresenter(PopupMenuPresenter presenter) {
    std::lock_guard lock(State().mutex);
    State().presenter = std::move(presenter);
}
