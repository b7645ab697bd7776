/*
 * Gives the numbers by which the dialogs' code and their templates find each other: an IDD number
 * selects a template, an IDC number selects a control inside it. Control ids need to be unique
 * only within one dialog, so dialogs with a similar control share its id, and one number may serve
 * two names.
 */
#pragma once

// Template ids and control ids of the data and administration dialogs.
inline constexpr int IDD_DLG_USER_MANAGE = 183;
inline constexpr int IDD_DLG_REPORT_EXPORT = 225;
inline constexpr int IDD_DLG_BACKUP = 228;
inline constexpr int IDD_DLG_IMPORT_REPORT = 229;
inline constexpr int IDD_DLG_RESTORE = 230;
inline constexpr int IDD_DLG_USER_EDIT = 243;
inline constexpr int IDD_DLG_CHANGE_PASSWORD = 244;
inline constexpr int IDD_DLG_ARCHIVE_REMARK = 254;
inline constexpr int IDD_DLG_REPORT_RIGHT = 304;
inline constexpr int IDD_DLG_SYSTEM_SETTINGS = 315;

// The data-file dialogs (backup, restore, report data).
inline constexpr int IDC_FILE_PATH = 1036;
inline constexpr int IDC_BROWSE = 1033;
inline constexpr int IDC_RUN = 1048;
inline constexpr int IDC_PROGRESS = 1099;
inline constexpr int IDC_MODE_ALL = 1091;
inline constexpr int IDC_MODE_CHOSEN = 1093;
// A hidden static in the export and import templates that marks where the tree goes; the tree
// itself has another id.
inline constexpr int IDC_TREE_PLACE = 1102;
inline constexpr int IDC_FILE_TREE_PLACE = 1106;
inline constexpr int IDC_SEARCH = 1071;
inline constexpr int IDC_SELECT_ABOVE_DEPUTY = 1168;
inline constexpr int IDC_CHECK_ALL = 1142;
inline constexpr int IDC_CLEAR_ALL = 1145;
// Same number as IDC_USER_DELETE. The import template holds the one and the user list template the
// other, so they must never be put into the same dialog.
inline constexpr int IDC_SELECT_ROOT = 1034;
inline constexpr int IDC_RECEIVING_PATH = 1104;
inline constexpr int IDC_FILE_HEADING = 1107;
inline constexpr int IDC_UNIT_HEADING = 1109;
inline constexpr int IDC_HINT = 1110;
inline constexpr int IDC_DIVIDER = 1101;
// In none of the registered templates, unlike the place controls.
inline constexpr int IDC_UNIT_TREE = 2007;
inline constexpr int IDC_FILE_TREE = 2006;

// Users.
inline constexpr int IDC_USER_LIST = 1065;
inline constexpr int IDC_USER_NEW = 1022;
inline constexpr int IDC_USER_MODIFY = 1023;
inline constexpr int IDC_USER_DELETE = 1034;
inline constexpr int IDC_TEMPLATE_LIST = 1035;
// Editable in the user dialog, disabled in the password dialog.
inline constexpr int IDC_USER_NAME = 1024;
inline constexpr int IDC_USER_PASSWORD = 1118;
inline constexpr int IDC_USER_FULL_NAME = 1019;
inline constexpr int IDC_EDIT_ARCHIVES = 1120;

// Password change.
inline constexpr int IDC_OLD_PASSWORD = 1122;
inline constexpr int IDC_NEW_PASSWORD = 1125;
inline constexpr int IDC_CONFIRM_PASSWORD = 1127;

// System settings and archive remark.
inline constexpr int IDC_SHOW_BASIC = 1157;
inline constexpr int IDC_SHOW_ARCHIVES = 1158;
inline constexpr int IDC_SHOW_PENALTIES = 1159;
inline constexpr int IDC_REMARK = 1000;
inline constexpr int IDC_SAVE_REMARK = 1031;

// Registers the templates once; safe to call any number of times.
void RegisterDataDialogTemplates();
