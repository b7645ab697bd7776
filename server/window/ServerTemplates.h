/*
 * Gives the data service's dialogs and the code that handles their controls one shared set of
 * integer ids, and declares the function that registers the templates under which those dialogs
 * are found.
 */
#pragma once

// Template ids and control ids of the data service's windows.
inline constexpr int IDD_SERVER_ABOUT = 100;
inline constexpr int IDD_SERVER_MAIN = 102;
inline constexpr int IDD_SERVER_DB_SETTINGS = 130;

inline constexpr int IDC_START_SERVICE = 1000;
inline constexpr int IDC_CONNECTION_SETTINGS = 1001;
inline constexpr int IDC_EXIT_SERVICE = 1002;
inline constexpr int IDC_LISTEN_IP = 1003;
inline constexpr int IDC_LISTEN_PORT = 1004;
inline constexpr int IDC_REFRESH_IP = 1005;
inline constexpr int IDC_SERVICE_STATUS = 1007;

// These values do not run in order (1012, 1013, 1009, 1010, 1015), so look through the whole list
// before choosing a number for a new control.
inline constexpr int IDC_SERVER_NAME = 1012;
inline constexpr int IDC_SERVER_DB_NAME = 1013;
inline constexpr int IDC_SERVER_USER = 1009;
inline constexpr int IDC_SERVER_PASSWORD = 1010;
inline constexpr int IDC_SERVER_TEST = 1015;

inline constexpr int IDC_ABOUT_ICON = 1020;
inline constexpr int IDC_ABOUT_TEXT = 1021;

void RegisterServerTemplates();
