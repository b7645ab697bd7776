// The main menu pruned by edition, database mode, user and rights, and separator tidying.
#include "app/commands/CommandIds.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuResources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// "admin" has the edit right and no restriction; any other user has the bits of his mask.
std::function<bool(int)> Rights(const std::string& user, int mask) {
    // The name is compared exactly, so "Admin" is judged by his mask. For "admin" the mask is not
    // consulted: a query for 1 is true and a query for any other value is false, even with mask
    // 63. For a clerk with mask 4, a query for 4 is true and a query for 1 is false. Both values
    // are captured by copy, because the function outlives this call.
    return [user, mask](int m) { return user == "admin" ? m == 1 : (mask & m) != 0; };
}

// The defaults stand for edition 1 in local Access mode, so a test spells out only what differs
// from that. The user name goes both into the audience and into its rights function, which keeps
// the two in agreement.
MenuAudience Audience(const std::string& user, int rights, int edition = 1, bool network = false,
                      bool sqlServer = false, bool reportClient = false) {
    return {edition, network, sqlServer, reportClient, user, Rights(user, rights)};
}

std::vector<std::string> Bar(const MenuItems& menu) {
    std::vector<std::string> texts;
    for (const MenuItem& item : menu) {
        texts.push_back(item.text);
    }
    return texts;
}

// Looks at the top level only and passes over a plain command with the same text. The text has to
// include the mnemonic, as in "用户管理(&U)". The pointer leads into the given menu, so it is valid
// only while that menu lives unchanged; null means there is no such pull-down.
const MenuItems* PullDown(const MenuItems& menu, const std::string& text) {
    for (const MenuItem& item : menu) {
        if (item.IsSubMenu() && item.text == text) {
            return &item.items;
        }
    }
    return nullptr;
}

bool Has(const MenuItems& menu, int id) {
    return MenuHasCommand(menu, id);
}

// No pull-down starts or ends with a separator or holds two in a row.
void ExpectTidy(const MenuItems& menu) {
    // Checks the pull-downs of the top level and does not descend into menus nested inside them.
    // Empty ones are skipped because front() and back() are undefined on an empty vector.
    for (const MenuItem& pull : menu) {
        if (!pull.IsSubMenu() || pull.items.empty()) {
            continue;
        }
        EXPECT_FALSE(pull.items.front().IsSeparator()) << pull.text;
        EXPECT_FALSE(pull.items.back().IsSeparator()) << pull.text;
        for (std::size_t i = 1; i < pull.items.size(); ++i) {
            EXPECT_FALSE(pull.items[i].IsSeparator() && pull.items[i - 1].IsSeparator()) << pull.text;
        }
    }
}

} // namespace

TEST(MainMenuPruning, ClerkWithoutRestrictionsInLocalAccessMode) {
    const MenuItems menu = BuildPrunedMainMenu(Audience("clerk", 1));
    // The bar is compared whole and in order, so an extra, lost or moved entry fails here, not
    // just an absent one.
    EXPECT_EQ(Bar(menu),
              (std::vector<std::string>{"人员管理(&F)", "表格管理(&E)", "分类统计(&S)", "预警管理(&B)", "用户管理(&U)",
                                        "系统设置(&T)", "帮助(&H)", "切换用户(&L)", "退出系统(&X)"}));
    for (int id : {cmd::kGenerateTemplates, cmd::kGenerateJpgTemplates, cmd::kTableNames, cmd::kBatchUpdateStatistics,
                   cmd::kStatAwardsPetitionsPunishments, cmd::kWarningSettings, cmd::kServerConfig, cmd::kReportRights,
                   cmd::kUserManage, cmd::kUnitBasicRecord}) {
        EXPECT_FALSE(Has(menu, id)) << id;
    }
    const MenuItems* users = PullDown(menu, "用户管理(&U)");
    // Ends the test when the pull-down is not there, before the pointer is followed below.
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_EQ(users->front().id, cmd::kChangePassword);
    EXPECT_EQ(PullDown(menu, "预警管理(&B)")->size(), 1u);
    ExpectTidy(menu);
}

TEST(MainMenuPruning, RightFourTakesStatisticsAwayAndWarningsMoveUp) {
    const MenuItems menu = BuildPrunedMainMenu(Audience("clerk", 4));
    // In the test above index 2 is the statistics pull-down. With that gone, the entry after it
    // takes its place, which shows that no gap is left on the bar.
    EXPECT_EQ(menu[2].text, "预警管理(&B)");
    EXPECT_EQ(PullDown(menu, "分类统计(&S)"), nullptr);
    EXPECT_FALSE(Has(menu, cmd::kWarningSettings));
    EXPECT_TRUE(Has(menu, cmd::kRunWarning));
}

TEST(MainMenuPruning, TableOfAudiences) {
    struct Row {
        const char* name;
        MenuAudience audience;
        std::vector<int> present;
        std::vector<int> absent;
    };
    // A row names only the commands its case turns on; a command in neither list is not judged.
    // Mask 63 is 1+2+4+8+16+32, so it sets all the bits the other rows use one at a time.
    const std::vector<Row> rows = {
        {"admin local Access",
         Audience("admin", 0),
         {cmd::kDataBackup, cmd::kClearAllData, cmd::kTableNames, cmd::kWarningSettings, cmd::kUserManage,
          cmd::kImportTableTemplates, cmd::kAddUnit, cmd::kAppAbout},
         {cmd::kServerConfig, cmd::kReportRights, cmd::kUnitBasicRecord}},
        {"admin ignores the restriction bits of his mask",
         Audience("admin", 63),
         {cmd::kStatByRank, cmd::kRunWarning, cmd::kAddUnit},
         {}},
        {"the name is compared exactly", Audience("Admin", 0), {}, {cmd::kDataBackup, cmd::kUserManage}},
        {"admin local SQL Server", Audience("admin", 0, 1, false, true), {cmd::kServerConfig}, {cmd::kReportRights}},
        {"admin network mode",
         Audience("admin", 0, 1, true),
         {cmd::kReportRights, cmd::kUserManage},
         {cmd::kDataBackup, cmd::kImportTableTemplates, cmd::kServerConfig}},
        {"admin reporting client",
         Audience("admin", 0, 1, true, true, true),
         {cmd::kUserManage},
         {cmd::kDataBackup, cmd::kImportTableTemplates, cmd::kServerConfig, cmd::kReportRights}},
        {"edition 2 keeps the unit record", Audience("clerk", 0, 2), {cmd::kUnitBasicRecord}, {}},
        {"right 32 takes the unit record away", Audience("clerk", 32, 2), {}, {cmd::kUnitBasicRecord}},
        {"right 2 takes adding top-level units away", Audience("clerk", 2), {cmd::kAddSubUnit}, {cmd::kAddUnit}},
        {"right 8 takes warnings away", Audience("clerk", 8), {cmd::kStatByRank}, {cmd::kRunWarning}},
        {"edition 18 keeps the statistics extras, loses About",
         Audience("clerk", 0, 18),
         {cmd::kBatchUpdateStatistics, cmd::kStatAwardsPetitionsPunishments},
         {cmd::kAppAbout}},
        {"reporting client rights 63",
         Audience("unit", 63, 1, true, false, true),
         {cmd::kAddSubUnit, cmd::kChangePassword},
         {cmd::kAddUnit, cmd::kStatByRank, cmd::kRunWarning, cmd::kDataBackup, cmd::kUnitBasicRecord}},
    };
    for (const Row& row : rows) {
        const MenuItems menu = BuildPrunedMainMenu(row.audience);
        for (int id : row.present) {
            EXPECT_TRUE(Has(menu, id)) << row.name << " " << id;
        }
        for (int id : row.absent) {
            EXPECT_FALSE(Has(menu, id)) << row.name << " " << id;
        }
        // No audience gets the two template generators, "admin" included, so they are checked for
        // each row here and not repeated in the absent lists.
        EXPECT_FALSE(Has(menu, cmd::kGenerateTemplates)) << row.name;
        EXPECT_FALSE(Has(menu, cmd::kGenerateJpgTemplates)) << row.name;
        ExpectTidy(menu);
    }
}

TEST(MenuModel, RedundantSeparatorsGo) {
    // Six items go in: separator, A, separator, separator, B, separator. The first and the last
    // are dropped and the pair in the middle becomes one, which leaves A, separator, B.
    MenuItems items = {MenuItem::Separator(), MenuItem::Command(1, "A"), MenuItem::Separator(),
                       MenuItem::Separator(), MenuItem::Command(2, "B"), MenuItem::Separator()};
    RemoveRedundantMenuSeparators(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_TRUE(items[1].IsSeparator());
    EXPECT_EQ(items[2].id, 2);

    // With no command to divide, no separator may stay: even a single one would be both first and
    // last.
    MenuItems only = {MenuItem::Separator(), MenuItem::Separator()};
    RemoveRedundantMenuSeparators(only);
    EXPECT_TRUE(only.empty());
}

TEST(MenuResources, TreeMenuHoldsItsCommandsInOrder) {
    const MenuItems* tree = FindMenuResource(IDR_TREE_MENU);
    ASSERT_NE(tree, nullptr);
    // The resource has one entry at its top and the ten commands lie below it, so the ids compared
    // next are gathered from inside that entry.
    ASSERT_EQ(tree->size(), 1u);
    EXPECT_EQ(MenuCommandIds(*tree),
              (std::vector<int>{cmd::kAddUnit, cmd::kAddSubUnit, cmd::kAddPerson, cmd::kBatchAddPersons, cmd::kModify,
                                cmd::kDelete, cmd::kNewArchive, cmd::kTransferOut, cmd::kTransferIn, cmd::kSortOrder}));
    // An id with no resource behind it gives null, which callers have to test for.
    EXPECT_EQ(FindMenuResource(999), nullptr);
}
