// The one dispatch of every command: wiring, the user's menu, the enable conditions and the rights tests.
#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuResources.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Sel = CommandState::Selection;

// A dispatcher wired for one user: rights, offered commands, state and a recording handler for
// each command of the table. The lambdas hold this object's address, so a Fixture must stay where
// it was built and not be copied. Tests change the state member after construction, and the
// dispatcher sees it at its next question.
struct Fixture {
    explicit Fixture(const std::string& user, int rights) {
        // The administrator's mask is ignored: he holds right 1 and no other, so right 2, which
        // forbids adding units, never applies to him. For others a shared bit is enough: with
        // rights 3, both 1 and 2 are held.
        const auto hasRight = [user, rights](int m) { return user == "admin" ? m == 1 : (rights & m) != 0; };
        dispatcher.SetRights(hasRight);
        const MenuItems menu = BuildPrunedMainMenu({1, false, false, false, user, hasRight});
        const std::vector<int> ids = MenuCommandIds(menu);
        const std::vector<int> whole = MenuCommandIds(*FindMenuResource(IDR_MAINFRAME));
        // The first set is what this user's pruned menu offers, the second what the whole menu
        // holds. A command in the second but not in the first was pruned and is refused; a command
        // in neither is left alone.
        dispatcher.SetOfferedCommands(std::set<int>(ids.begin(), ids.end()), std::set<int>(whole.begin(), whole.end()));
        dispatcher.SetStateSource([this] { return state; });
        for (const CommandInfo& c : CommandTable::All()) {
            // The id is copied into the lambda, since the handler runs long after the loop's
            // variable is gone.
            dispatcher.SetHandler(c.id, [this, id = c.id] { ran.push_back(id); });
        }
    }
    CommandDispatcher dispatcher;
    CommandState state;
    std::vector<int> ran;
};

} // namespace

TEST(CommandDispatcher, RefusesWithoutTheEditRightAndSaysSo) {
    // The seam has to exist before the command runs: it records the message box, so the test can
    // read it and nothing waits for a click.
    ui::MessageBoxSeam seam;
    Fixture f("clerk", 0);
    f.state.selection = Sel::Person;
    EXPECT_FALSE(f.dispatcher.Execute(cmd::kNewPdfArchive));
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "该用户没有编辑档案权限！");
    EXPECT_EQ(seam.Last().title, "提示");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONWARNING);
    // The refusal comes before the handler, so nothing was recorded as run.
    EXPECT_TRUE(f.ran.empty());
}

TEST(CommandDispatcher, ThePersonAndTransferCommandsNeedTheEditRight) {
    // Commands whose handlers test the edit right although no menu rule does.
    for (int id : {cmd::kAddPerson, cmd::kBatchAddPersons, cmd::kTransferIn, cmd::kSortOrder}) {
        ui::MessageBoxSeam seam;
        Fixture clerk("clerk", 0);
        // A selected unit and a filled clipboard meet the enable conditions of all four commands,
        // which leaves the missing right as the only ground for refusal.
        clerk.state.selection = Sel::Unit;
        clerk.state.clipboardHasTransfer = true;
        EXPECT_FALSE(clerk.dispatcher.Execute(id)) << id;
        ASSERT_EQ(seam.Shown().size(), 1u) << id;
        EXPECT_EQ(seam.Last().text, "该用户没有编辑档案权限！") << id;
        EXPECT_TRUE(clerk.ran.empty()) << id;
        Fixture editor("clerk", 1);
        // The editor gets the very same state, so only the mask, 1 instead of 0, makes the
        // difference.
        editor.state = clerk.state;
        EXPECT_TRUE(editor.dispatcher.Execute(id)) << id;
    }
}

TEST(CommandDispatcher, RightTwoRefusesAddingAUnitAfterTheEditTest) {
    ui::MessageBoxSeam seam;
    // Mask 3 passes the edit test with bit 1 and is then stopped by bit 2, which takes a
    // permission away instead of giving one.
    Fixture f("clerk", 1 | 2);
    EXPECT_FALSE(f.dispatcher.Execute(cmd::kAddUnit));
    EXPECT_EQ(seam.Last().text, "没有新增单位的权限！");
    // Mask 2 lacks bit 1. Both tests would refuse, and the message shows that the edit test speaks
    // first.
    Fixture g("clerk", 2);
    EXPECT_FALSE(g.dispatcher.Execute(cmd::kAddUnit));
    EXPECT_EQ(seam.Last().text, "该用户没有编辑档案权限！");
}

// What the rights refuse is shown disabled, in the main menu and the task links alike; what they allow stays.
TEST(CommandDispatcher, CommandsTheUserMayNotUseAreDisabled) {
    const struct {
        const char* user;
        int rights;
        std::set<int> disabled;
    } rows[] = {
        {"clerk",
         0,
         {cmd::kAddUnit, cmd::kAddSubUnit, cmd::kAddPerson, cmd::kNewArchive, cmd::kDelete, cmd::kSortOrder}},
        {"clerk", 1 | 2, {cmd::kAddUnit}},
        {"clerk", 1, {}},
        {"admin", 0, {}},
    };
    for (const auto& row : rows) {
        Fixture f(row.user, row.rights);
        for (const Sel selection : {Sel::Unit, Sel::Person}) {
            f.state.selection = selection;
            for (int id :
                 {cmd::kAddUnit, cmd::kAddSubUnit, cmd::kAddPerson, cmd::kNewArchive, cmd::kDelete, cmd::kSortOrder}) {
                // The selection's condition is asked separately from the rights, so the expected
                // value is the two combined. With a person selected, adding a sub-unit is disabled
                // even for mask 1; with a unit selected, mask 0 disables it and mask 3 does not.
                const bool applies = CommandDispatcher::ConditionHolds(*CommandTable::Find(id), f.state);
                EXPECT_EQ(f.dispatcher.Query(id).enabled, applies && row.disabled.count(id) == 0)
                    << row.user << " " << row.rights << " " << id;
            }
            // A command that needs no edit right stays enabled in each row, even for mask 0.
            EXPECT_TRUE(f.dispatcher.Query(cmd::kExpandAll).enabled) << row.user << " " << row.rights;
        }
    }
}

TEST(CommandDispatcher, AdminMayEditWhateverHisMaskHolds) {
    ui::MessageBoxSeam seam;
    Fixture f("admin", 0);
    // No selection has been made yet: adding a unit needs none, while adding a sub-unit needs a
    // selected unit.
    EXPECT_TRUE(f.dispatcher.Execute(cmd::kAddUnit));
    f.state.selection = Sel::Unit;
    EXPECT_TRUE(f.dispatcher.Execute(cmd::kAddSubUnit));
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_EQ(f.ran, (std::vector<int>{cmd::kAddUnit, cmd::kAddSubUnit}));
}

TEST(CommandDispatcher, EnableConditionsFollowTheSelection) {
    Fixture f("admin", 0);
    struct Row {
        Sel selection;
        bool clipboard;
        int id;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {Sel::Unit, false, cmd::kNewArchive, false},   {Sel::Person, false, cmd::kNewArchive, true},
        {Sel::Person, false, cmd::kAddSubUnit, false}, {Sel::Person, false, cmd::kAddPerson, false},
        {Sel::Unit, false, cmd::kAddPerson, true},     {Sel::None, false, cmd::kModify, false},
        {Sel::Unit, false, cmd::kDelete, true},        {Sel::None, true, cmd::kTransferIn, true},
        {Sel::Person, true, cmd::kTransferIn, false},  {Sel::Unit, false, cmd::kTransferIn, false},
        {Sel::None, false, cmd::kAddUnit, true},       {Sel::None, false, cmd::kSortOrder, true},
    };
    // One fixture serves all rows, so both inputs are set anew each time; a value left from the
    // row before would falsify the next.
    for (const Row& r : rows) {
        f.state.selection = r.selection;
        f.state.clipboardHasTransfer = r.clipboard;
        EXPECT_EQ(f.dispatcher.Query(r.id).enabled, r.enabled) << r.id;
        // The administrator passes the rights tests, so Execute succeeds exactly where Query
        // reports the command enabled.
        EXPECT_EQ(f.dispatcher.Execute(r.id), r.enabled) << r.id;
    }
}

TEST(CommandDispatcher, ChecksFollowTheTreeModeAndTheSortMode) {
    Fixture f("admin", 0);
    f.state.batchDeleteMode = true;
    EXPECT_TRUE(f.dispatcher.Query(cmd::kToggleBatchDeleteMode).checked);
    f.state.archivePanelOpen = true;
    // The sort mode is a single number, so its commands exclude each other: mode 4 checks the
    // order by modification and leaves the order by year unchecked.
    f.state.archiveSortMode = 4;
    EXPECT_TRUE(f.dispatcher.Query(cmd::kSortArchivesByModified).checked);
    EXPECT_FALSE(f.dispatcher.Query(cmd::kSortArchivesByYear).checked);
}

TEST(CommandDispatcher, UnwiredOrUnofferedCommandsAreDisabledAndDoNothing) {
    ui::MessageBoxSeam seam;
    Fixture f("clerk", 1);
    // An empty handler takes back the wiring made by the fixture. The command then counts as
    // disabled although the clerk has the edit right.
    f.dispatcher.SetHandler(cmd::kRunWarning, {});
    EXPECT_FALSE(f.dispatcher.Query(cmd::kRunWarning).enabled);
    EXPECT_FALSE(f.dispatcher.Execute(cmd::kRunWarning));
    // The data pull-down is admin's: a clerk's quick link to the backup does nothing.
    EXPECT_FALSE(f.dispatcher.Query(cmd::kDataBackup).enabled);
    // The fixture did give this command a handler; it is held back because pruning removed it from
    // the clerk's menu.
    EXPECT_FALSE(f.dispatcher.Execute(cmd::kDataBackup));
    // Commands outside the main menu are not pruned.
    EXPECT_TRUE(f.dispatcher.Query(cmd::kUnfoldTree).enabled);
    // Unlike a missing right, a missing handler or menu entry is refused without a message.
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_TRUE(f.ran.empty());
}
