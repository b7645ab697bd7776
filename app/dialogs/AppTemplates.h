#pragma once

// Template ids of the shell's small windows.
inline constexpr int IDD_DLG_WAIT = 248;
inline constexpr int IDD_DLG_PROGRESS = 176;
inline constexpr int IDD_DLG_INPUTBOX = 301;
inline constexpr int IDD_DLG_KEYHELP = 318;
inline constexpr int IDD_TREE_BAR = 277;
inline constexpr int IDD_FOLD_BAR = 236;

// Registers the dialog templates of the shell's windows; safe to call any number of times.
void RegisterAppTemplates();
