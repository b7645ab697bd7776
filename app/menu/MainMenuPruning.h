#pragma once

#include "app/menu/MenuModel.h"

#include <functional>
#include <string>

// Who the main menu is built for: the edition, the database mode and the logged-in user.
struct MenuAudience {
    int edition = 0;
    bool networkMode = false;
    bool sqlServer = false;
    bool reportClient = false;
    std::string user;
    // The application's rights test of the user.
    std::function<bool(int)> hasRight;

    bool IsAdmin() const { return user == "admin"; }
    bool Right(int mask) const { return hasRight && hasRight(mask); }
};

// The main menu for the audience: menu 128 with the items and whole pull-downs removed that the edition,
// the mode, the user and his rights take away, every touched pull-down tidied of redundant separators.
MenuItems BuildPrunedMainMenu(const MenuAudience& audience);
