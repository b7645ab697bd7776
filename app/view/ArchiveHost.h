#pragma once

class QWidget;

// The archive panel that the main view shows in place of the home panel while a person is selected:
// the person's archive page. The archive subsystem brings it (WindowDialogs::createArchiveHost).
class ArchiveHost {
public:
    virtual ~ArchiveHost() = default;
    virtual QWidget* Widget() = 0;
    // Sets the title to the selected node's name followed by "的档案列表" and reloads the list.
    virtual void ReloadForSelection() = 0;
    // The archive list's sort mode, 1 to 4 (0 when it has none).
    virtual int SortMode() const { return 0; }
    // The sort commands of the archive list's menu go to the list.
    virtual void OnSortCommand(int id) { (void)id; }
};
