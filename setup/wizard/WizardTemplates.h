/*
 * Holds the numbers that tie the dialog templates to the classes that use them, and declares the
 * call that registers those templates. Each dialog looks its controls up by these ids.
 */
#pragma once

// The installer's dialog templates and control ids.
inline constexpr int IDD_SETUP_ABOUTBOX = 100;
inline constexpr int IDD_SETUP_DIALOG = 102;
inline constexpr int IDD_DLG_EDITION = 130;
inline constexpr int IDD_DLG_INSTALL_PATH = 132;
inline constexpr int IDD_DLG_SETUP_FINISH = 133;

// The wizard.
inline constexpr int IDC_NEXT = 3;
inline constexpr int IDC_BACK = 4;
inline constexpr int IDC_EXIT = 1000;
inline constexpr int IDC_PAGE_AREA = 1001;
inline constexpr int IDC_MAKER_LINK = 1010;
inline constexpr int IDC_PROGRESS_LINE = 1012;
// The edition page.
inline constexpr int IDC_EDITION_LIST = 1035;
// The folder page.
inline constexpr int IDC_BROWSE = 1007;
inline constexpr int IDC_FILE_PATH = 1008;
inline constexpr int IDC_OUTLINE_WJ = 1011;
// Has the same value as IDC_PROGRESS_LINE, which belongs to the wizard's own template; ids need to
// differ only among the controls of one dialog.
inline constexpr int IDC_VELM_SERVER = 1012;
inline constexpr int IDC_PATH_TITLE = 1013;
// The finish page.
inline constexpr int IDC_FINISH_PICTURE = 1020;
inline constexpr int IDC_FINISH_TEXT = 1021;
inline constexpr int IDC_FINISH_TITLE = 1022;

// Bitmaps.
inline constexpr int IDR_SETUP_ICON = 128;
inline constexpr int IDB_SETUP_BANNER = 129;
inline constexpr int IDB_SETUP_FINISH = 134;
inline constexpr int IDB_SETUP_EMBLEM = 178;

// Can be called repeatedly; the templates are added once.
void RegisterSetupTemplates();
