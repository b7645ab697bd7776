#pragma once

// Command ids of the main menu, the tree's context menu, the archive list's menus, the task links and the
// home panel's quick links: every one of them reaches the same dispatch.
namespace cmd {

// Persons.
inline constexpr int kAddUnit = 32787;
inline constexpr int kAddSubUnit = 32771;
inline constexpr int kUnitBasicRecord = 32816;
inline constexpr int kAddPerson = 32772;
inline constexpr int kBatchAddPersons = 32825;
inline constexpr int kRetire = 32832;
inline constexpr int kModify = 32776;
inline constexpr int kToggleBatchDeleteMode = 32815;
inline constexpr int kDelete = 32773;
inline constexpr int kNewArchive = 32774;
inline constexpr int kNewScanArchive = 32822;
inline constexpr int kNewWordArchive = 32824;
inline constexpr int kNewExcelArchive = 32823;
inline constexpr int kNewPdfArchive = 32839;
inline constexpr int kSelectRoot = 32807;
inline constexpr int kTransferOut = 32794;
inline constexpr int kTransferIn = 32795;
inline constexpr int kSortOrder = 32798;
inline constexpr int kExpandAll = 32805;
inline constexpr int kCollapseAll = 32806;

// Forms.
inline constexpr int kGenerateTemplates = 32828;
inline constexpr int kGenerateJpgTemplates = 32829;
inline constexpr int kImportTableTemplates = 32827;
inline constexpr int kPrintBlankForm = 32834;
inline constexpr int kTableNames = 32840;

// Statistics.
inline constexpr int kStatByRank = 32801;
inline constexpr int kStatByAge = 32810;
inline constexpr int kStatByEducation = 32811;
inline constexpr int kStatByPoliticalStatus = 32812;
inline constexpr int kStatByServiceState = 32813;
inline constexpr int kStatByPunishment = 32821;
inline constexpr int kStatBySubmission = 32830;
inline constexpr int kStatByArchiveKind = 32845;
inline constexpr int kBatchUpdateStatistics = 32843;
inline constexpr int kStatAwardsPetitionsPunishments = 32844;

// Warnings.
inline constexpr int kRunWarning = 32791;
inline constexpr int kWarningSettings = 32833;

// Data.
inline constexpr int kDataBackup = 32782;
inline constexpr int kDataRestore = 32783;
inline constexpr int kReportData = 32784;
inline constexpr int kImportReportData = 32785;
inline constexpr int kClearAllData = 32836;
inline constexpr int kBatchDeleteJunior = 32842;

// Users and settings.
inline constexpr int kUserManage = 32792;
inline constexpr int kChangePassword = 32803;
inline constexpr int kSystemSettings = 32835;
inline constexpr int kServerConfig = 32826;
inline constexpr int kReportRights = 32831;

// Help and the plain items of the bar.
inline constexpr int kAppAbout = 57664;
inline constexpr int kSwitchUser = 32793;
inline constexpr int kAppExit = 57665;

// Sort commands of the archive list's menu.
inline constexpr int kSortArchivesByYear = 32817;
inline constexpr int kSortArchivesByName = 32818;
inline constexpr int kSortArchivesByCreated = 32819;
inline constexpr int kSortArchivesByModified = 32820;

// The fold bar's unfold button and the tree panel's fold button.
inline constexpr int kUnfoldTree = 216;
inline constexpr int kFoldTree = 217;

} // namespace cmd
