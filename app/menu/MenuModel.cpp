/*
 * Trims and searches menu trees held as nested vectors. The three functions that look for commands
 * descend through sub-menus, while the separator clean-up works on one level only, so a caller
 * that removes commands runs it afterwards on each level it wants tidied.
 */
#include "app/menu/MenuModel.h"

#include <algorithm>

void RemoveRedundantMenuSeparators(MenuItems& items) {
    std::size_t pos = 0;
    while (pos < items.size()) {
        // Nothing advances after an erase, so the item that slid into pos is tested too: command,
        // separator, separator loses the second entry, then the third, which has become the last.
        const bool redundant =
            items[pos].IsSeparator() && (pos == 0 || pos + 1 == items.size() || items[pos + 1].IsSeparator());
        if (redundant) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(pos));
        } else {
            ++pos;
        }
    }
}

bool RemoveMenuCommand(MenuItems& items, int id) {
    bool found = false;
    for (MenuItem& item : items) {
        if (item.IsSubMenu()) {
            // The recursive call stands before || so that it runs even when found is already true;
            // swapped, later sub-menus would keep the command.
            found = RemoveMenuCommand(item.items, id) || found;
        }
    }
    // Only commands match, so a sub-menu that loses its last command stays as an empty item.
    const auto end = std::remove_if(items.begin(), items.end(), [id](const MenuItem& item) {
        return !item.IsSeparator() && !item.IsSubMenu() && item.id == id;
    });
    found = found || end != items.end();
    items.erase(end, items.end());
    return found;
}

bool MenuHasCommand(const MenuItems& items, int id) {
    for (const MenuItem& item : items) {
        if (item.IsSubMenu() ? MenuHasCommand(item.items, id) : (!item.IsSeparator() && item.id == id)) {
            return true;
        }
    }
    return false;
}

std::vector<int> MenuCommandIds(const MenuItems& items) {
    std::vector<int> ids;
    for (const MenuItem& item : items) {
        if (item.IsSubMenu()) {
            const std::vector<int> sub = MenuCommandIds(item.items);
            ids.insert(ids.end(), sub.begin(), sub.end());
        } else if (!item.IsSeparator()) {
            ids.push_back(item.id);
        }
    }
    return ids;
}
