#pragma once

#include "app/menu/MenuModel.h"

// Menu resources of the main program by id.
inline constexpr int IDR_MAINFRAME = 128;         // the main menu
inline constexpr int IDR_TREE_MENU = 130;         // the tree panel's context menu
inline constexpr int IDR_WARNING_MARK_MENU = 168; // the archive window's manual warning mark
inline constexpr int IDR_TABLE_MENU = 186;        // the archive window's "表格操作"
inline constexpr int IDR_ARCHIVE_MENU = 253;      // the archive window's "档案操作"
inline constexpr int IDR_ARCHIVE_SORT_MENU = 273; // the archive page's sort link
inline constexpr int IDR_NEW_ARCHIVE_MENU = 281;  // the archive page's new-archive link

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
