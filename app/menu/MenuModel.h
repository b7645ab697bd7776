#pragma once

#include <string>
#include <vector>

// A menu as its resource describes it: commands, separators and sub-menus, before any window shows it.
// Menus are built, trimmed and pruned on this model; the owner-drawn menu turns it into windows.
inline constexpr int kMenuSeparator = 0;
inline constexpr int kMenuSubMenu = -1;

struct MenuItem {
    int id = kMenuSeparator;     // 0 separator, -1 sub-menu, else the command id
    std::string text;            // with its "&" marks
    std::vector<MenuItem> items; // the sub-menu's items
    bool grayed = false;         // shown but not to be chosen: the command cannot run now

    static MenuItem Command(int id, std::string text) { return {id, std::move(text), {}}; }
    static MenuItem Separator() { return {}; }
    static MenuItem SubMenu(std::string text, std::vector<MenuItem> items) {
        return {kMenuSubMenu, std::move(text), std::move(items)};
    }
    bool IsSeparator() const { return id == kMenuSeparator; }
    bool IsSubMenu() const { return id == kMenuSubMenu; }
};

using MenuItems = std::vector<MenuItem>;

// Removes the separators that stand first, last or right after another separator; commands and
// sub-menu items are never touched.
void RemoveRedundantMenuSeparators(MenuItems& items);
// Removes every item of the command id from the menu and its sub-menus; true when one was found.
bool RemoveMenuCommand(MenuItems& items, int id);
// True when the command id stands in the menu or one of its sub-menus.
bool MenuHasCommand(const MenuItems& items, int id);
// The command ids of the menu and its sub-menus, in order.
std::vector<int> MenuCommandIds(const MenuItems& items);
