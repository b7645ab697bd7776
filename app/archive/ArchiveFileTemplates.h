#pragma once

// Template ids and control ids of the batch import and the offline archive dialogs.
inline constexpr int IDD_DLG_MAKE_OFFLINE = 259;
inline constexpr int IDD_DLG_AUTO_IMPORT = 336;

inline constexpr int IDC_OFFLINE_PATH = 1036;
inline constexpr int IDC_OFFLINE_BROWSE = 1033;
inline constexpr int IDC_NEEDS_PASSWORD = 1143;
inline constexpr int IDC_OFFLINE_FILE_PASSWORD = 1010;
inline constexpr int IDC_GENERATE = 1048;
inline constexpr int IDC_ARCHIVE_PROGRESS = 1099;

inline constexpr int IDC_START_IMPORT = 1177;
inline constexpr int IDC_UNIT_COUNT = 1107;
inline constexpr int IDC_PERSON_COUNT = 1109;
inline constexpr int IDC_FILE_COUNT = 1178;
inline constexpr int IDC_SELECTED_PATH = 1179;

// Registers the templates once; safe to call any number of times.
void RegisterArchiveFileTemplates();
