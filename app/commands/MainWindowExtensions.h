#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ArchiveHost;
class CommandDispatcher;
class QWidget;

// What the later subsystems bring to the main window: the archive panel, the dialogs behind the main
// window's own commands (the main window does the steps around them), and the handlers of their own
// commands. Each registers itself before the main window is made; a command whose dialog or handler is
// missing is shown disabled and does nothing.
struct MainWindowExtensions {
    // The archive panel of the selected person, a child of the view.
    std::function<std::unique_ptr<ArchiveHost>(QWidget* view)> createArchiveHost;

    // Dialogs; each answers the button that ended it (ui::IDOK, ui::IDCANCEL).
    // The creation dialog of a new archive of the kind (0 form ... 4 PDF); with the application's
    // blank-form flag set, the blank-form choice.
    std::function<int(int kind)> runNewArchiveDialog;
    // The archive window on what the current-archive context and the application's flags name.
    std::function<int()> runArchiveWindow;
    std::function<int()> runChangePassword;
    std::function<int()> runSystemSettings;
    // The classified statistics, opened at the page (0 rank ... 7 archive kinds).
    std::function<int(int startPage)> runStatistics;
    // The run-warning list at a level (1 yellow, 2 orange, 3 red; 0 as the dialog starts by itself).
    std::function<int(int level)> runRunWarning;
    std::function<int()> runAutoWarning;
    std::function<int()> runMoreSearch;
    // The ordering dialog; true when it wrote new order numbers.
    std::function<bool()> runSortOrder;
    // Files dropped on the main window: folders of units and persons, or documents to import.
    std::function<void(bool folderMode, const std::vector<std::string>& paths)> runAutoImport;
    // Whether the clipboard holds a unit or person moved out with "调出" (the transfer's format).
    std::function<bool()> clipboardHasTransfer;

    // Handlers of the commands that belong to other subsystems, wired into the dispatch of each new main
    // window (and again for a new user).
    std::vector<std::function<void(CommandDispatcher&)>> wireCommands;
};

MainWindowExtensions& MainWindowExt();
