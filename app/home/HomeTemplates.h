#pragma once

// Template and control ids of the home panel.
inline constexpr int IDD_DLG_HOME = 215;
inline constexpr int IDC_HOME_PICKER = 1071;
inline constexpr int IDC_HOME_KEYWORD = 1072;
inline constexpr int IDC_HOME_SEARCH = 1075;
inline constexpr int IDC_HOME_LINK1_TITLE = 1077;
inline constexpr int IDC_HOME_LINK1_TEXT = 1079;
inline constexpr int IDC_HOME_LINK2_TITLE = 1080;
inline constexpr int IDC_HOME_LINK2_TEXT = 1081;
inline constexpr int IDC_HOME_LINK3_TITLE = 1084;
inline constexpr int IDC_HOME_LINK3_TEXT = 1086;
inline constexpr int IDC_HOME_LINK1_AREA = 1088;
inline constexpr int IDC_HOME_LINK2_AREA = 1090;
inline constexpr int IDC_HOME_LINK3_AREA = 1096;
inline constexpr int IDC_HOME_YELLOW = 1167;
inline constexpr int IDC_HOME_ORANGE = 1168;
inline constexpr int IDC_HOME_RED = 1169;

// Registers the home panel's template; safe to call any number of times.
void RegisterHomeTemplates();
