/*
 * Holds the numbers that tie the archive window's template to the code that looks up its controls
 * and handles their commands, so they must stay distinct within the window.
 */
#pragma once

// The archive window's template and control ids.
inline constexpr int IDD_DLG_ARCHIVE = 135;
inline constexpr int IDC_ARCHIVE_PRINT = 1030;
inline constexpr int IDC_ARCHIVE_SAVE = 1031;
inline constexpr int IDC_ARCHIVE_MENU = 1032;
inline constexpr int IDC_TABLE_MENU = 1033;
inline constexpr int IDC_MAKE_IMAGES = 1034;
inline constexpr int IDC_MAKE_OFFLINE = 1035;
inline constexpr int IDC_PRINT_SETUP = 1036;
// Stands before "打印", not before the close button.
inline constexpr int IDC_SEPARATOR_CLOSE = 1051;
inline constexpr int IDC_SEPARATOR_SAVE = 1054;
inline constexpr int IDC_SEPARATOR_ZOOM = 1056;
inline constexpr int IDC_SEPARATOR_END = 1057;
inline constexpr int IDC_SEPARATOR_MARK = 1052;
inline constexpr int IDC_WARNING_MARK = 1053;
inline constexpr int IDC_PAN = 1136;
inline constexpr int IDC_AUTO_SCROLL = 1137;
inline constexpr int IDC_ZOOM = 1138;
inline constexpr int IDC_ARCHIVE_CLOSE = 1170;
inline constexpr int IDC_ICON_CLOSE = 1172;
inline constexpr int IDC_ABOUT = 1173;
inline constexpr int IDC_KEY_HELP = 1174;
// This id and the next are not in the template: the window gives them to the splitter and form
// view it creates.
inline constexpr int IDC_ARCHIVE_SPLITTER = 1006;
inline constexpr int IDC_ARCHIVE_FORM_VIEW = 1002;

void RegisterArchiveWindowTemplate();
