#pragma once

#include <string>

// What the tree panel asks of the main window around it: the status bar, the view's panels, the fold
// bars and the command dispatch. The main frame answers; tests put in their own.
class TreePanelHost {
public:
    virtual ~TreePanelHost() = default;

    // Pane 0 shows the selection, pane 1 the head count by employment state.
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;

    virtual bool IsArchivePanelShown() const = 0;
    // Shows the archive panel of the selected person in place of the home panel.
    virtual void ShowArchivePanel() = 0;
    // Reloads the shown archive panel for the selection.
    virtual void ReloadArchivePanel() = 0;
    // Closes the archive panel and shows the home panel again.
    virtual void CloseArchivePanel() = 0;
    // The warning counters changed: the home panel repaints them when it is visible.
    virtual void RefreshHomeCounters() = 0;
    // 5 shows the tree bar, any other mode the narrow fold bar.
    virtual void ShowControlBarMode(int mode) = 0;

    // The one dispatch of commands (context menu and task links) and whether a command may run now.
    virtual void OnCommand(int id) = 0;
    virtual bool IsCommandEnabled(int id) = 0;
};
