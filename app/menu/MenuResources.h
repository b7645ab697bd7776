#pragma once

#include "app/menu/MenuModel.h"

// Menu resources of the main program by id.
inline constexpr int IDR_MAINFRAME = 128; // the main menu
inline constexpr int IDR_TREE_MENU = 130; // the tree panel's context menu

// Loaded positions of the pull-downs of the main menu.
inline constexpr int kPullDownPersons = 0;
inline constexpr int kPullDownForms = 1;
inline constexpr int kPullDownStatistics = 2;
inline constexpr int kPullDownWarnings = 3;
inline constexpr int kPullDownData = 4;
inline constexpr int kPullDownUsers = 5;
inline constexpr int kPullDownSettings = 6;
inline constexpr int kPullDownHelp = 7;
inline constexpr int kPullDownCount = 8;

// The items of the menu resource of the id (a menu bar's top-level items, or a pop-up resource's one
// sub-menu item); null for an unknown id.
const MenuItems* FindMenuResource(int id);
