#pragma once

// What the enable and check conditions of the commands look at, as the main window stands now.
struct CommandState {
    enum class Selection { None, Unit, Person };

    Selection selection = Selection::None;
    bool batchDeleteMode = false; // the tree shows check boxes
    bool clipboardHasTransfer = false;
    bool archivePanelOpen = false;
    int archiveSortMode = 0; // the archive list's sort mode, 1 to 4
};
