#pragma once

// Template ids of the form view's dialogs.
inline constexpr int IDD_DLG_PRINT_SELECT = 261;
inline constexpr int IDD_DLG_PAGE_MARGIN = 311;

// Controls of the print selection.
inline constexpr int IDC_PRINT_ALL = 1091;
inline constexpr int IDC_PRINT_CHOSEN = 1093;
inline constexpr int IDC_PRINT_DUPLEX = 1148;
inline constexpr int IDC_PRINT_PAGES = 1035;
inline constexpr int IDC_PRINT_CHECK_ALL = 1140;
inline constexpr int IDC_PRINT_INVERT = 1142;
inline constexpr int IDC_PRINT_RANGE = 1145;
inline constexpr int IDC_PRINT = 1048;

// Controls of the margins.
inline constexpr int IDC_MARGIN_TOP = 1156;
inline constexpr int IDC_MARGIN_BOTTOM = 1157;
inline constexpr int IDC_MARGIN_LEFT = 1158;
inline constexpr int IDC_MARGIN_RIGHT = 1159;
inline constexpr int IDC_MARGIN_DEFAULTS = 3;

// Registers the templates; safe to call any number of times.
void RegisterFormDialogTemplates();
