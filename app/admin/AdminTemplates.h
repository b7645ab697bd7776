#pragma once

// Template ids and control ids of the connection settings dialogs.
inline constexpr int IDD_DLG_DB_SETTINGS = 137;
inline constexpr int IDD_DLG_SERVER_CONFIG = 294;

inline constexpr int IDC_DB_SERVER = 1012;
inline constexpr int IDC_DB_NAME = 1013;
inline constexpr int IDC_DB_USER = 1009;
inline constexpr int IDC_DB_PASSWORD = 1010;
inline constexpr int IDC_DB_TEST = 1015;

inline constexpr int IDC_SERVICE_IP = 1160;
inline constexpr int IDC_SERVICE_PORT = 1159;
// Why the dialog opened: the address it could not reach (our own addition, shown only then).
inline constexpr int IDC_SERVICE_NOTE = 1161;

// Registers the templates once; safe to call any number of times.
void RegisterAdminTemplates();
