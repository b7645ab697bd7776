/*
 * Fills the hooks through which the main window and the archive window reach the dialogs of the
 * other subsystems, and works out which commands an audience is offered. WireProgram adds the
 * start-up's share around WireWindows, which fills the hooks alone. The hooks set here hold the
 * application by reference, so it must outlive them. CommandsOffered merges menus into one set of
 * ids, and EveryAudience builds the audiences it can be asked about.
 */
#include "app/wiring/ProgramWiring.h"

#include "app/admin/AdminWindows.h"
#include "app/admin/NetworkMode.h"
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/ArchiveFileWindows.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/commands/CommandIds.h"
#include "app/frame/MainWindowFactory.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuResources.h"
#include "app/org/PersonCommands.h"
#include "app/org/statistics/StatisticsCommands.h"

namespace {

// The windows of data exchange and administration, and the batch import of dropped files.
void WireAdminWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks) {
    // This is a list that is appended to, unlike the single hooks below, so wiring the same
    // dialogs twice would leave two entries. The lambda runs only later, when a dispatcher is
    // there to be given.
    dialogs.wireCommands.push_back(
        [&app](CommandDispatcher& d, WindowServices& windows) { admin::WireAdminCommands(app, d, windows); });
    dialogs.runChangePassword = [&app](WindowServices&) { return admin::RunChangePassword(app); };
    dialogs.runSystemSettings = [&app](WindowServices&) { return admin::RunSystemSettings(app); };
    dialogs.runAutoImport = [&app](WindowServices& windows, bool folderMode, const std::vector<std::string>& paths) {
        RunAutoImport(app, windows, folderMode, paths);
    };
    hooks.editArchiveRemark = [&app](QWidget* parent) { return admin::RunArchiveRemark(app, parent); };
}

void Add(std::set<int>& commands, const MenuItems& items) {
    for (const int id : MenuCommandIds(items)) {
        commands.insert(id);
    }
}

} // namespace

// Must run before CVELMView::WireCommands, which leaves a command unbound when its hook is empty.
void WireWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks) {
    RegisterArchiveWindows(app, dialogs, hooks);
    RegisterPersonDialogs(app, dialogs);
    RegisterArchiveDialogs(app, dialogs, hooks);
    WireAdminWindows(app, dialogs, hooks);
    RegisterStatistics(app, dialogs);
}

void WireProgram(CVELMApp& app, ProgramWiring& wiring, shell::StartupExtensions& startup) {
    RegisterMainWindow(wiring.dialogs, startup);
    admin::RegisterNetworkMode(startup);
    WireWindows(app, wiring.dialogs, wiring.archiveHooks);
    RegisterOfflineArchiveWindow(wiring.archiveHooks, startup);
}

std::set<int> CommandsOffered(const MenuAudience& audience) {
    std::set<int> commands;
    Add(commands, BuildPrunedMainMenu(audience));
    // The tree's context menu and the task links under it hold the same commands, but for a new top-level unit
    // under right 2; the archive page offers its menus to every user, greyed where his rights say so.
    Add(commands, *FindMenuResource(IDR_TREE_MENU));
    // The erase follows the tree menu because a set does not remember which menu an id came from;
    // done earlier, adding that menu could bring the unit command back.
    if (audience.Right(2)) {
        commands.erase(cmd::kAddUnit);
    }
    Add(commands, *FindMenuResource(IDR_NEW_ARCHIVE_MENU));
    Add(commands, *FindMenuResource(IDR_ARCHIVE_SORT_MENU));
    commands.insert(cmd::kUnfoldTree);
    return commands;
}

const std::vector<int>& Editions() {
    // Each edition added here gives EveryAudience twelve more audiences, four modes by three
    // users.
    static const std::vector<int> editions = {0, 2, 8, 16, 18, 22};
    return editions;
}

// Six editions, four modes and three users make 72 audiences, ordered by edition, then mode, then
// user, so edition 2 starts at index 12.
std::vector<MenuAudience> EveryAudience() {
    struct Mode {
        bool network;
        bool sqlServer;
        bool reportClient;
    };
    // Not all combinations of the flags are listed: SQL Server occurs only without network mode, a
    // reporting client only with it.
    static constexpr Mode kModes[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, false, true}};
    struct User {
        const char* name;
        int rights;
    };
    // "admin" has the edit right only; a clerk has the bits of his mask.
    static constexpr User kUsers[] = {{"admin", 1}, {"clerk", 1}, {"clerk", 1 | 2 | 4 | 8 | 32}};
    std::vector<MenuAudience> audiences;
    for (const int edition : Editions()) {
        for (const Mode& mode : kModes) {
            for (const User& user : kUsers) {
                MenuAudience a;
                a.edition = edition;
                a.networkMode = mode.network;
                a.sqlServer = mode.sqlServer;
                a.reportClient = mode.reportClient;
                a.user = user.name;
                const std::string name = user.name;
                const int rights = user.rights;
                // The name and rights are captured by value, so the test stays valid after the
                // loop. For the clerk any shared bit is enough: rights 47 pass mask 2 (47 & 2 = 2)
                // and fail mask 16 (47 & 16 = 0). The administrator passes mask 1 exactly, so mask
                // 3 fails for him but passes for a clerk with rights 1.
                a.hasRight = [name, rights](int mask) { return name == "admin" ? mask == 1 : (rights & mask) != 0; };
                audiences.push_back(std::move(a));
            }
        }
    }
    return audiences;
}
