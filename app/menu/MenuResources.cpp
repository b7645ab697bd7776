/*
 * Builds the program's menus in code and serves them by resource id. The main menu and the tree
 * menu take their item texts from the command table, while the archive pop-ups carry their own.
 * FindMenuResource builds every menu on its first call and from then on returns pointers to the
 * same constant lists, so a caller that wants to trim a menu has to copy it first. The pop-ups are
 * each wrapped in one untitled sub-menu, whereas the main menu is a plain list of top-level items.
 */
#include "app/menu/MenuResources.h"

#include "app/commands/CommandIds.h"
#include "app/commands/CommandTable.h"

namespace {

// An id that the command table does not know still gives an item: it keeps its id and has an empty
// text, so a missing table entry shows up as a blank line and not as a missing command.
MenuItem C(int id) {
    const CommandInfo* info = CommandTable::Find(id);
    return MenuItem::Command(id, info != nullptr ? std::string(info->text) : std::string());
}

MenuItem S() {
    return MenuItem::Separator();
}

// The order of the top level is a contract with the kPullDown positions in the header: the eight
// sub-menus must stay at 0 to 7, so 数据管理 is found at kPullDownData, 4. The two plain commands
// follow at 8 and 9, outside kPullDownCount. A new pull-down put in between shifts every later
// position, and the constants must move with it.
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

// The outer sub-menu has no text because it is never shown itself: TrimmedPopupItems looks for the
// first sub-menu of a resource and takes the items inside it. A flat list here would give that
// function nothing to show.
MenuItems MakeTreeMenu() {
    using namespace cmd;
    return {MenuItem::SubMenu("", {C(kAddUnit), S(), C(kAddSubUnit), S(), C(kAddPerson), C(kBatchAddPersons), S(),
                                   C(kModify), S(), C(kDelete), S(), C(kNewArchive), S(), C(kTransferOut),
                                   C(kTransferIn), S(), C(kSortOrder)})};
}

// The pop-up menus of the archive page and the archive window; their ids are not the main menu's.
MenuItem P(int id, const char* text) {
    // Unlike C, this takes the text from the caller and does not ask the command table, so these
    // ids need no entry there.
    return MenuItem::Command(id, text);
}

// Each case returns the same shape as the tree menu, one untitled sub-menu around the real items.
// A new pop-up needs a case here as well as a static and a case in FindMenuResource.
MenuItems MakeArchiveMenu(int id) {
    switch (id) {
    case IDR_WARNING_MARK_MENU:
        return {MenuItem::SubMenu("", {P(32787, "一级黄色预警"), P(32788, "二级橙色预警"), P(32789, "三级红色预警"),
                                       S(), P(32790, "取消预警")})};
    case IDR_TABLE_MENU:
        // Items appear in the order of this list, not of their ids: 32837 stands above 32796.
        return {MenuItem::SubMenu("", {P(32837, "插入行(在上方)"), P(32796, "添加行(在下方)"), S(), P(32797, "删除行"),
                                       S(), P(32838, "调整表格高度")})};
    case IDR_ARCHIVE_MENU:
        return {MenuItem::SubMenu("", {P(32814, "修改档案备注")})};
    case IDR_ARCHIVE_SORT_MENU:
        return {MenuItem::SubMenu(
            "", {P(32817, "按年份"), P(32818, "按档案名称"), P(32819, "按建档日期"), P(32820, "按最后修改日期")})};
    case IDR_NEW_ARCHIVE_MENU:
        return {MenuItem::SubMenu("", {P(32774, "新建廉政电子档案..."), S(), P(32822, "新建扫描档案(JPG格式)..."), S(),
                                       P(32824, "新建Word档案(DOC格式)..."), P(32823, "新建Excel档案(XLS格式)..."), S(),
                                       P(32839, "新建PDF档案(PDF格式)...")})};
    // An id without a case gives an empty list, not an error; FindMenuResource passes only the
    // five ids handled above.
    default:
        return {};
    }
}

} // namespace

// The statics are filled together on the first call, whichever id it asks for, and the language
// makes that initialisation safe against concurrent first calls. The returned pointers stay valid
// until the statics are destroyed at program exit. Texts are read from the command table at that
// moment, so a later change there would not reach the menus.
const MenuItems* FindMenuResource(int id) {
    static const MenuItems mainMenu = MakeMainMenu();
    static const MenuItems treeMenu = MakeTreeMenu();
    static const MenuItems warningMenu = MakeArchiveMenu(IDR_WARNING_MARK_MENU);
    static const MenuItems tableMenu = MakeArchiveMenu(IDR_TABLE_MENU);
    static const MenuItems archiveMenu = MakeArchiveMenu(IDR_ARCHIVE_MENU);
    static const MenuItems sortMenu = MakeArchiveMenu(IDR_ARCHIVE_SORT_MENU);
    static const MenuItems newArchiveMenu = MakeArchiveMenu(IDR_NEW_ARCHIVE_MENU);
    switch (id) {
    case IDR_MAINFRAME:
        return &mainMenu;
    case IDR_TREE_MENU:
        return &treeMenu;
    case IDR_WARNING_MARK_MENU:
        return &warningMenu;
    case IDR_TABLE_MENU:
        return &tableMenu;
    case IDR_ARCHIVE_MENU:
        return &archiveMenu;
    case IDR_ARCHIVE_SORT_MENU:
        return &sortMenu;
    case IDR_NEW_ARCHIVE_MENU:
        return &newArchiveMenu;
    // Callers must test for null, as TrimmedPopupItems does, before they walk the items.
    default:
        return nullptr;
    }
}
