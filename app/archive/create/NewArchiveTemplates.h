/*
 * Holds the numbers that tie the dialog layouts to the classes using them. A layout is registered
 * under its dialog id, and code finds a control by its control id, so both sides must take the
 * same constant. Dialog ids have to differ from one another; control ids only within one dialog.
 */
#pragma once

// The dialogs that make archives and keep their form names.
inline constexpr int IDD_DLG_NEW_ARCHIVE = 133;
inline constexpr int IDD_DLG_NEW_SCAN_ARCHIVE = 276;
inline constexpr int IDD_DLG_NEW_XLS_ARCHIVE = 282;
inline constexpr int IDD_DLG_NEW_DOC_ARCHIVE = 284;
inline constexpr int IDD_DLG_NEW_PDF_ARCHIVE = 328;
inline constexpr int IDD_DLG_ARCHIVE_FORMAT = 329;
inline constexpr int IDD_DLG_PENALTY_NEW = 274;
inline constexpr int IDD_DLG_PENALTY_EDIT = 299;
inline constexpr int IDD_DLG_UPLOAD_ATTACHMENT = 140;
inline constexpr int IDD_DLG_ADD_ATTACHMENT = 323;
inline constexpr int IDD_DLG_OFFICE_VIEWER = 314;
inline constexpr int IDD_DLG_PDF_VIEWER = 325;
// Our own: the scanner choice behind "选择扫描仪".
inline constexpr int IDD_DLG_SELECT_SCANNER = 3026;

// Control ids shared by several of them.
inline constexpr int IDC_FORM_LIST = 1050;
inline constexpr int IDC_MAIN_LIST = 1049;
inline constexpr int IDC_CREATE_DATE = 1005;
// The scanner choice dialog uses the same number, 1000, for its device list, so this id means the
// remark only in dialogs that have one.
inline constexpr int IDC_REMARK = 1000;
inline constexpr int IDC_FILE_PATH = 1036;
inline constexpr int IDC_BROWSE = 1033;
inline constexpr int IDC_PAGE_LIST = 1051;
inline constexpr int IDC_START_SCAN = 1174;
inline constexpr int IDC_SELECT_SCANNER = 1034;
inline constexpr int IDC_SCANNER = 1158;
inline constexpr int IDC_DIRECT_SAVE = 1031;
inline constexpr int IDC_MOVE_UP = 1063;
inline constexpr int IDC_MOVE_DOWN_SCAN = 1130;
inline constexpr int IDC_TYPE_JPG = 1168;
inline constexpr int IDC_TYPE_WORD = 1108;
inline constexpr int IDC_TYPE_EXCEL = 1109;
inline constexpr int IDC_TYPE_PDF = 1112;
inline constexpr int IDC_VIEWER_CLOSE = 1170;
inline constexpr int IDC_VIEWER_SMALL_CLOSE = 1172;

void RegisterNewArchiveTemplates();
