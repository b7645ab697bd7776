#include "app/menu/MenuResources.h"

#include "app/commands/CommandIds.h"
#include "app/commands/CommandTable.h"

namespace {

MenuItem C(int id) {
    const CommandInfo* info = CommandTable::Find(id);
    return MenuItem::Command(id, info != nullptr ? std::string(info->text) : std::string());
}

MenuItem S() {
    return MenuItem::Separator();
}

MenuItems MakeMainMenu() {
    using namespace cmd;
    return {
        MenuItem::SubMenu("人员管理(&F)", {C(kAddUnit),
                                           C(kAddSubUnit),
                                           C(kUnitBasicRecord),
                                           C(kAddPerson),
                                           C(kBatchAddPersons),
                                           C(kRetire),
                                           S(),
                                           C(kModify),
                                           C(kToggleBatchDeleteMode),
                                           C(kDelete),
                                           S(),
                                           C(kNewArchive),
                                           C(kNewScanArchive),
                                           C(kNewWordArchive),
                                           C(kNewExcelArchive),
                                           C(kNewPdfArchive),
                                           S(),
                                           C(kSelectRoot),
                                           C(kTransferOut),
                                           C(kTransferIn),
                                           S(),
                                           C(kSortOrder),
                                           C(kExpandAll),
                                           C(kCollapseAll)}),
        MenuItem::SubMenu("表格管理(&E)", {C(kGenerateTemplates), C(kGenerateJpgTemplates), S(),
                                           C(kImportTableTemplates), C(kPrintBlankForm), S(), C(kTableNames)}),
        MenuItem::SubMenu("分类统计(&S)",
                          {C(kStatByRank), C(kStatByAge), C(kStatByEducation), C(kStatByPoliticalStatus),
                           C(kStatByServiceState), C(kStatByPunishment), C(kStatBySubmission), C(kStatByArchiveKind),
                           S(), C(kBatchUpdateStatistics), C(kStatAwardsPetitionsPunishments)}),
        MenuItem::SubMenu("预警管理(&B)", {C(kRunWarning), S(), C(kWarningSettings)}),
        MenuItem::SubMenu("数据管理(&M)", {C(kDataBackup), C(kDataRestore), S(), C(kReportData), C(kImportReportData),
                                           S(), C(kClearAllData), C(kBatchDeleteJunior)}),
        MenuItem::SubMenu("用户管理(&U)", {C(kUserManage), S(), C(kChangePassword)}),
        MenuItem::SubMenu("系统设置(&T)", {C(kSystemSettings), S(), C(kServerConfig), C(kReportRights)}),
        MenuItem::SubMenu("帮助(&H)", {C(kAppAbout)}),
        C(kSwitchUser),
        C(kAppExit),
    };
}

MenuItems MakeTreeMenu() {
    using namespace cmd;
    return {MenuItem::SubMenu("", {C(kAddUnit), S(), C(kAddSubUnit), S(), C(kAddPerson), C(kBatchAddPersons), S(),
                                   C(kModify), S(), C(kDelete), S(), C(kNewArchive), S(), C(kTransferOut),
                                   C(kTransferIn), S(), C(kSortOrder)})};
}

} // namespace

const MenuItems* FindMenuResource(int id) {
    static const MenuItems mainMenu = MakeMainMenu();
    static const MenuItems treeMenu = MakeTreeMenu();
    switch (id) {
    case IDR_MAINFRAME:
        return &mainMenu;
    case IDR_TREE_MENU:
        return &treeMenu;
    default:
        return nullptr;
    }
}
