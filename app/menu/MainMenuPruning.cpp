/*
 * Copies the main menu and takes out what the edition, the working mode and the rights of the user
 * do not allow. The steps name pull-downs by their loaded position, while PullDowns keeps track of
 * where each now stands, so whole pull-downs can go early without upsetting later steps.
 * Separators are tidied after removals that could leave them doubled or at an edge.
 */
#include "app/menu/MainMenuPruning.h"

#include "app/commands/CommandIds.h"
#include "app/menu/MenuResources.h"

#include <array>

namespace {

// The pull-downs by their loaded position; a removed one is remembered as removed, so later steps that
// would touch it do nothing.
class PullDowns {
public:
    // Only sub-menus are counted, so a plain command on the bar does not shift the numbering.
    // Positions the bar does not fill keep -1 and count as removed.
    explicit PullDowns(MenuItems& bar) : m_bar(bar) {
        int position = 0;
        for (std::size_t i = 0; i < bar.size() && position < kPullDownCount; ++i) {
            if (bar[i].IsSubMenu()) {
                m_index[position++] = static_cast<int>(i);
            }
        }
    }

    // Do not keep the pointer across RemoveWhole, which moves the entries of the bar.
    MenuItems* At(int loaded) {
        const int index = m_index[loaded];
        return index < 0 ? nullptr : &m_bar[index].items;
    }
    void RemoveCommand(int loaded, int id) {
        if (MenuItems* items = At(loaded)) {
            RemoveMenuCommand(*items, id);
        }
    }
    void Tidy(int loaded) {
        if (MenuItems* items = At(loaded)) {
            RemoveRedundantMenuSeparators(*items);
        }
    }
    void RemoveWhole(int loaded) {
        const int index = m_index[loaded];
        if (index < 0) {
            return;
        }
        m_bar.erase(m_bar.begin() + index);
        m_index[loaded] = -1;
        // If eight pull-downs stand at 0 to 7 and number 4 goes, 5 to 7 now stand at 4 to 6, and
        // loaded position 6 finds index 5.
        for (int& other : m_index) {
            if (other > index) {
                --other;
            }
        }
    }

private:
    MenuItems& m_bar;
    std::array<int, kPullDownCount> m_index{-1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace

MenuItems BuildPrunedMainMenu(const MenuAudience& a) {
    // Taken by value, so the shared resource stays whole for the next build. The resource must
    // exist, as the pointer is not tested.
    MenuItems bar = *FindMenuResource(IDR_MAINFRAME);
    PullDowns menu(bar);
    const bool admin = a.IsAdmin();

    if (a.edition != 2) {
        menu.RemoveCommand(kPullDownPersons, cmd::kUnitBasicRecord);
    }
    menu.RemoveCommand(kPullDownForms, cmd::kGenerateTemplates);
    menu.RemoveCommand(kPullDownForms, cmd::kGenerateJpgTemplates);
    if (!admin) {
        menu.RemoveCommand(kPullDownForms, cmd::kTableNames);
        menu.Tidy(kPullDownForms);
    }
    if (a.networkMode) {
        menu.RemoveCommand(kPullDownForms, cmd::kImportTableTemplates);
    }
    menu.Tidy(kPullDownForms);
    // A set right bit takes something away here: bit 4 removes the whole pull-down. Without it,
    // edition 18 alone keeps the two commands below.
    if (a.Right(4)) {
        menu.RemoveWhole(kPullDownStatistics);
    } else if (a.edition != 18) {
        menu.RemoveCommand(kPullDownStatistics, cmd::kBatchUpdateStatistics);
        menu.RemoveCommand(kPullDownStatistics, cmd::kStatAwardsPetitionsPunishments);
        menu.Tidy(kPullDownStatistics);
    }
    if (a.Right(8)) {
        menu.RemoveWhole(kPullDownWarnings);
    } else if (!admin) {
        menu.RemoveCommand(kPullDownWarnings, cmd::kWarningSettings);
        menu.Tidy(kPullDownWarnings);
    }
    // This pull-down remains only for an administrator outside network mode.
    if (a.networkMode || !admin) {
        menu.RemoveWhole(kPullDownData);
    }
    if (a.networkMode || !a.sqlServer) {
        menu.RemoveCommand(kPullDownSettings, cmd::kServerConfig);
    }
    if (!admin) {
        menu.RemoveCommand(kPullDownSettings, cmd::kReportRights);
        menu.Tidy(kPullDownSettings);
    }
    // Together with the step above, kReportRights is left only to an administrator in network mode
    // who is not on a report client.
    if (!a.networkMode || a.reportClient) {
        menu.RemoveCommand(kPullDownSettings, cmd::kReportRights);
    }
    menu.Tidy(kPullDownSettings);
    // With the first step, the command survives only in edition 2 and without right bit 32.
    if (a.Right(32)) {
        menu.RemoveCommand(kPullDownPersons, cmd::kUnitBasicRecord);
    }
    if (a.Right(2)) {
        menu.RemoveCommand(kPullDownPersons, cmd::kAddUnit);
    }
    if (!admin) {
        if (MenuItems* users = menu.At(kPullDownUsers)) {
            RemoveMenuCommand(*users, cmd::kUserManage);
            // Erasing from an empty list is undefined, so the list is tested first.
            if (!users->empty()) {
                users->erase(users->begin()); // the separator that stood under it
            }
        }
    }
    if (a.edition == 18) {
        menu.RemoveCommand(kPullDownHelp, cmd::kAppAbout);
        menu.Tidy(kPullDownHelp);
    }
    return bar;
}
