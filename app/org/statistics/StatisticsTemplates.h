#pragma once

// Template ids of the classified statistics, its pages, the record statistics, the refresh of the
// statistics tables and the person search.
inline constexpr int IDD_DLG_STATISTICS = 249;
inline constexpr int IDD_STAT_CATEGORY = 193;
inline constexpr int IDD_STAT_AGE = 250;
inline constexpr int IDD_STAT_PENALTY = 275;
inline constexpr int IDD_STAT_SUBMISSION = 302;
inline constexpr int IDD_STAT_ARCHIVE_KIND = 339;
inline constexpr int IDD_DLG_STAT_RECORDS = 335;
inline constexpr int IDD_DLG_BATCH_UPDATE_STAT = 334;
inline constexpr int IDD_DLG_MORE_SEARCH = 331;

// Controls shared by the pages.
inline constexpr int IDC_STAT_SUMMARY = 1065;
inline constexpr int IDC_STAT_DETAIL = 1068;
inline constexpr int IDC_STAT_YEAR = 1144;
inline constexpr int IDC_STAT_STATE = 1002;

// Registers the templates; safe to call any number of times.
void RegisterStatisticsTemplates();
