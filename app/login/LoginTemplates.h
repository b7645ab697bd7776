#pragma once

// Template ids and control ids of the login window and the two password dialogs.
inline constexpr int IDD_DLG_LOGIN = 148;
inline constexpr int IDD_DLG_ADMIN_PWD = 320;
inline constexpr int IDD_DLG_OFFLINE_PWD = 260;

inline constexpr int IDC_LOGIN_USER = 1009;
inline constexpr int IDC_LOGIN_PASSWORD = 1010;
inline constexpr int IDC_ADMIN_PASSWORD = 1040;
inline constexpr int IDC_OFFLINE_PASSWORD = 1010;

// The banner across the top of the offline password dialog and the About box.
inline constexpr int IDB_DIALOG_BANNER = 188;

// Registers the templates once; safe to call any number of times.
void RegisterLoginTemplates();
