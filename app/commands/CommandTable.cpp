/*
 * Holds the fixed rows that describe the commands and looks one up by id. CommandDispatcher starts
 * both Query and Execute with Find, then applies the row's rights test, enable rule and check rule
 * to the current state. A row may stop early: the fields it leaves out keep the CommandInfo
 * defaults, so a row ending at its owner has no rights test, is always enabled and carries no
 * check mark. The handler column is only text; what runs is the function wired for the id through
 * SetHandler. CheckRule stays qualified in the rows because its None would clash with the None of
 * RightsTest.
 */
#include "app/commands/CommandTable.h"

#include "app/commands/CommandIds.h"

#include <algorithm>

namespace {

using enum CommandOwner;
using enum RightsTest;
using enum EnableRule;

// Commands that change units, persons or archives test the edit right; adding a top-level unit also the
// restriction right 2.
const std::vector<CommandInfo> kCommands = {
    {cmd::kAddUnit, "新增单位", "CVELMView::OnAddUnit", View, EditNotRight2},
    {cmd::kAddSubUnit, "新增下属单位", "CVELMView::OnAddSubUnit", View, Edit, UnitSelected},
    {cmd::kUnitBasicRecord, "单位基本情况记载", "CVELMView::OnUnitBasicRecord", View},
    {cmd::kAddPerson, "新增人员", "CVELMView::OnAddPerson", View, Edit, UnitSelected},
    {cmd::kBatchAddPersons, "批量新增人员", "CVELMView::OnBatchAddPersons", View, Edit},
    {cmd::kRetire, "人员离职退休", "CVELMView::OnRetire", View, Edit},
    {cmd::kModify, "修改...", "CVELMView::OnModify", View, Edit, NodeSelected},
    {cmd::kToggleBatchDeleteMode, "选择批量删除多人模式", "CVELMView::OnToggleBatchDeleteMode", View, Edit, Always,
     CheckRule::BatchDeleteMode},
    {cmd::kDelete, "删除...", "CVELMView::OnDelete", View, Edit, NodeSelected},
    {cmd::kNewArchive, "新建廉政电子档案...", "CVELMView::OnNewArchive", View, Edit, PersonSelected},
    {cmd::kNewScanArchive, "新建扫描档案(JPG格式)...", "CVELMView::OnNewScanArchive", View, Edit, PersonSelected},
    {cmd::kNewWordArchive, "新建Word档案(DOC格式)...", "CVELMView::OnNewWordArchive", View, Edit, PersonSelected},
    {cmd::kNewExcelArchive, "新建Excel档案(XLS格式)...", "CVELMView::OnNewExcelArchive", View, Edit, PersonSelected},
    {cmd::kNewPdfArchive, "新建PDF档案(PDF格式)...", "CVELMView::OnNewPdfArchive", View, Edit, PersonSelected},
    {cmd::kSelectRoot, "选择根目录", "CVELMView::OnSelectRoot", View},
    {cmd::kTransferOut, "调出", "CVELMView::OnTransferOut", View, Edit, NodeSelected},
    {cmd::kTransferIn, "调入", "CVELMView::OnTransferIn", View, Edit, TransferTarget},
    {cmd::kSortOrder, "排序", "CVELMView::OnSortOrder", View, Edit},
    {cmd::kExpandAll, "全部展开", "CVELMView::OnExpandAll", View},
    {cmd::kCollapseAll, "全部折叠", "CVELMView::OnCollapseAll", View},

    {cmd::kGenerateTemplates, "生成模板文件(廉政电子档案)", "CVELMView::OnGenerateTemplates", View},
    {cmd::kGenerateJpgTemplates, "生成JPG模板", "CVELMView::OnGenerateJpgTemplates", View},
    {cmd::kImportTableTemplates, "导入廉政电子表格", "CMainFrame::OnImportTableTemplates", Frame},
    {cmd::kPrintBlankForm, "打印空白表格", "CVELMView::OnPrintBlankForm", View},
    {cmd::kTableNames, "表格名称管理(其它格式)", "CVELMView::OnTableNames", View},

    {cmd::kStatByRank, "按职级统计", "CVELMView::OnStatByRank", View},
    {cmd::kStatByAge, "按年龄统计", "CVELMView::OnStatByAge", View},
    {cmd::kStatByEducation, "按学历统计", "CVELMView::OnStatByEducation", View},
    {cmd::kStatByPoliticalStatus, "按政治面貌统计", "CVELMView::OnStatByPoliticalStatus", View},
    {cmd::kStatByServiceState, "按在职状态", "CVELMView::OnStatByServiceState", View},
    {cmd::kStatByPunishment, "按受处分情况统计", "CVELMView::OnStatByPunishment", View},
    {cmd::kStatBySubmission, "按廉政档案上交情况统计", "CVELMView::OnStatBySubmission", View},
    {cmd::kStatByArchiveKind, "按廉政档案分类统计", "CVELMView::OnStatByArchiveKind", View},
    {cmd::kBatchUpdateStatistics, "批量更新统计信息", "CVELMView::OnBatchUpdateStatistics", View},
    {cmd::kStatAwardsPetitionsPunishments, "统计表彰、信访、处分情况", "CVELMView::OnStatAwardsPetitionsPunishments",
     View},

    {cmd::kRunWarning, "运行预警", "CVELMView::OnRunWarning", View},
    {cmd::kWarningSettings, "自动预警设置...", "CMainFrame::OnWarningSettings", Frame},

    {cmd::kDataBackup, "数据备份", "CVELMView::OnDataBackup", View},
    {cmd::kDataRestore, "数据还原", "CVELMView::OnDataRestore", View},
    {cmd::kReportData, "数据上报", "CVELMView::OnReportData", View},
    {cmd::kImportReportData, "导入上报数据", "CVELMView::OnImportReportData", View},
    {cmd::kClearAllData, "清空所有数据", "CVELMView::OnClearAllData", View},
    {cmd::kBatchDeleteJunior, "批量删除数据(副科以下)", "CVELMView::OnBatchDeleteJunior", View},

    {cmd::kUserManage, "用户管理", "CVELMView::OnUserManage", View},
    {cmd::kChangePassword, "修改登录密码", "CVELMView::OnChangePassword", View},

    {cmd::kSystemSettings, "系统设置", "CVELMView::OnSystemSettings", View},
    {cmd::kServerConfig, "服务器连接配置", "CVELMView::OnServerConfig", View},
    {cmd::kReportRights, "上报档案权限设置", "CVELMView::OnReportRights", View},

    {cmd::kAppAbout, "关于 VELM(&A)...", "CVELMApp::OnAppAbout", App},
    {cmd::kSwitchUser, "切换用户(&L)", "CMainFrame::OnSwitchUser", Frame},
    {cmd::kAppExit, "退出系统(&X)", "CMainFrame::OnClose", Frame},

    {cmd::kSortArchivesByYear, "按年份", "CVELMView::OnSortArchivesByYear", View, None, ArchivePanelOpen,
     CheckRule::SortMode, 1},
    {cmd::kSortArchivesByName, "按档案名称", "CVELMView::OnSortArchivesByName", View, None, ArchivePanelOpen,
     CheckRule::SortMode, 2},
    {cmd::kSortArchivesByCreated, "按建档日期", "CVELMView::OnSortArchivesByCreated", View, None, ArchivePanelOpen,
     CheckRule::SortMode, 3},
    {cmd::kSortArchivesByModified, "按最后修改日期", "CVELMView::OnSortArchivesByModified", View, None,
     ArchivePanelOpen, CheckRule::SortMode, 4},

    {cmd::kUnfoldTree, "", "CMainFrame::ShowControlBarMode", Frame},
};

} // namespace

// Gives out the table itself, not a copy, so references into it hold until the program ends. The
// vector is filled during static initialisation, so the static initialiser of another source file
// must not rely on it being ready; code running from main onwards can.
const std::vector<CommandInfo>& CommandTable::All() {
    return kCommands;
}

// The pointer refers to a row of the constant table, so callers may keep it but must not delete
// it. An id without a row gives null, which Query turns into disabled and unchecked and Execute
// into false. For example, Find(32818) yields the row with sortMode 2, and CheckHolds then reports
// a check mark only while the archive panel is open and archiveSortMode is 2.
const CommandInfo* CommandTable::Find(int id) {
    // The rows follow menu order, not id order (32787 comes before 32771), so the scan has to be
    // linear. The first match wins: a second row with the same id would never be found.
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
    // The end test must come before the dereference; the address taken is that of the row inside
    // kCommands.
    return it == kCommands.end() ? nullptr : &*it;
}
