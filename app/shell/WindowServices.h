#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArchiveHost;
class CDlgMenu;
class CommandDispatcher;
class QWidget;
class WindowServices;
struct OrgNode;
namespace archive {
struct PenaltyRow;
}

// The dialogs and panels that the later subsystems bring to the main window. The program fills one table
// and hands it to the main window, which hands itself to each as the services of the window it opens. A
// command whose dialog is missing is shown disabled and does nothing. Each dialog answers the button that
// ended it (ui::IDOK, ui::IDCANCEL).
struct WindowDialogs {
    // The archive panel of the selected person, a child of the view.
    std::function<std::unique_ptr<ArchiveHost>(WindowServices&, QWidget* view)> createArchiveHost;
    // The creation dialog of a new archive of the kind (0 form ... 4 PDF); with the application's blank-form
    // flag set, the blank-form choice. A new scanned archive's ticked page pictures, in their order, come back
    // in scannedPages, a new Word, Excel or PDF archive's document in documentFile (both emptied for every other
    // answer).
    std::function<int(WindowServices&, int kind, std::vector<std::string>& scannedPages, std::string& documentFile)>
        runNewArchiveDialog;
    // The archive window on what the current-archive context and the application's flags name; a new scanned
    // archive is made of the page pictures handed in, a new Word, Excel or PDF archive shows and stores the
    // document handed in (none for a stored record).
    std::function<int(WindowServices&, std::vector<std::string> scannedPages, std::string documentFile)>
        runArchiveWindow;
    std::function<int(WindowServices&)> runChangePassword;
    std::function<int(WindowServices&)> runSystemSettings;
    // The classified statistics, opened at the page (0 rank ... 7 archive kinds).
    std::function<int(WindowServices&, int startPage)> runStatistics;
    // The run-warning list at a level (1 yellow, 2 orange, 3 red; 0 as the dialog starts by itself).
    std::function<int(WindowServices&, int level)> runRunWarning;
    std::function<int(WindowServices&)> runAutoWarning;
    // The disciplinary-record dialog, new: true when it stored a record and left the application's archive
    // fields set for it (new-archive and edit flags 1), so that the archive window opens on it with the page
    // pictures it hands back in scannedPages (none for a Word, Excel or PDF record) or the document it hands back
    // in documentFile (none for a scanned record). Until it is there the archive page draws its links grey and
    // ignores them.
    std::function<bool(WindowServices&, std::vector<std::string>& scannedPages, std::string& documentFile)>
        runNewPenalty;
    // The same dialog on a stored record: true when it stored the changes.
    std::function<bool(WindowServices&, const archive::PenaltyRow& record)> runEditPenalty;
    std::function<int(WindowServices&)> runMoreSearch;
    // The ordering dialog; true when it wrote new order numbers.
    std::function<bool(WindowServices&)> runSortOrder;
    // Files dropped on the main window: folders of units and persons, or documents to import.
    std::function<void(WindowServices&, bool folderMode, const std::vector<std::string>& paths)> runAutoImport;
    // Whether the clipboard holds a unit or person moved out with "调出" (the transfer's format).
    std::function<bool()> clipboardHasTransfer;

    // Handlers of the commands that belong to other subsystems, wired into the dispatch of each new main
    // window (and again for a new user).
    std::vector<std::function<void(CommandDispatcher&, WindowServices&)>> wireCommands;
};

// What a window may ask of the main window around it. The main frame answers once for the whole program;
// every window is handed it by the one that opens it, and tests hand their own.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The tree's selected node, or null; the tree's node of the id, or null.
    virtual OrgNode* SelectedNode() = 0;
    virtual OrgNode* PersonById(const std::string& id) = 0;
    // Selects the node of the id in the tree (nothing for an empty or unknown id), as a click would.
    virtual void SelectNodeById(const std::string& id) = 0;
    // The tree panel itself, for the organisation's own windows that work on its nodes; null without one.
    virtual CDlgMenu* TreePanel() = 0;
    // The tree evaluates all warnings again.
    virtual void EvaluateWarnings() = 0;
    // The archive panel reloads the selected person's archives; it closes, and the home panel shows again.
    virtual void ReloadArchiveList() = 0;
    virtual void CloseArchivePanel() = 0;
    // The home panel counts again when it is next shown.
    virtual void MarkHomePanelStale() = 0;
    // A pane of the status bar; the status bar's own rotating note stops or runs.
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;
    virtual void RunStatusTimer(bool run) = 0;
    // The main window takes the keyboard focus.
    virtual void FocusMainWindow() = 0;
    // The main window's one dispatch of commands; null without a main window.
    virtual CommandDispatcher* Commands() = 0;
    virtual const WindowDialogs& Dialogs() const = 0;
};
