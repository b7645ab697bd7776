#pragma once

// Template and control ids of the tree panel.
inline constexpr int IDD_DLG_MENU = 227;
inline constexpr int IDC_TREE_MENU = 2007;
inline constexpr int IDC_MENU_VIEW = 2002;
inline constexpr int IDC_FOLD_TREE = 217;

// Registers the tree panel's template; safe to call any number of times.
void RegisterPanelTemplates();
