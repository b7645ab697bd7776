#pragma once

// Template ids of the unit and person dialogs, the import, leaving, ordering, batch deletion, the unit
// picker and the warning dialogs.
inline constexpr int IDD_DLG_PERSON = 138;
inline constexpr int IDD_DLG_UNIT = 296;
inline constexpr int IDD_DLG_BATCH_ADD = 285;
inline constexpr int IDD_DLG_LEAVE = 309;
inline constexpr int IDD_DLG_BATCH_DELETE = 330;
inline constexpr int IDD_DLG_SORT = 192;
inline constexpr int IDD_DLG_SELECT_UNIT = 251;
inline constexpr int IDD_DLG_AUTO_WARNING = 310;
inline constexpr int IDD_DLG_RUN_WARNING = 181;
inline constexpr int IDD_DLG_MANUAL_WARNING = 341;
// The result of an import that refused rows.
inline constexpr int IDD_DLG_IMPORT_RESULT = 342;

// Control ids shared by several of them.
inline constexpr int IDC_LIST = 1035;
inline constexpr int IDC_TREE_PLACE = 1102;
inline constexpr int IDC_PATH_LABEL = 1104;
inline constexpr int IDC_DYNAMIC_TREE = 2007;

// Registers the templates; safe to call any number of times.
void RegisterPersonTemplates();
