#pragma once

#include <string_view>
#include <vector>

// Who handles a command: most commands belong to the main view, a few to the main frame or to the
// application object.
enum class CommandOwner { View, Frame, App };

// The rights test that runs before a command's handler.
enum class RightsTest {
    None,
    Edit,         // "该用户没有编辑档案权限！" without right 1
    EditNotRight2 // the edit test, then "没有新增单位的权限！" with right 2
};

// When a command's item is enabled.
enum class EnableRule {
    Always,
    UnitSelected,
    NodeSelected,
    PersonSelected,
    TransferTarget,   // no person selected and the clipboard holds a transfer
    ArchivePanelOpen, // the archive list's sort commands
};

// When a command's item carries a check mark.
enum class CheckRule { None, BatchDeleteMode, SortMode };

struct CommandInfo {
    int id = 0;
    std::string_view text;
    std::string_view handler;
    CommandOwner owner = CommandOwner::View;
    RightsTest rights = RightsTest::None;
    EnableRule enable = EnableRule::Always;
    CheckRule check = CheckRule::None;
    int sortMode = 0; // the archive list's sort mode of a sort command
};

// The one table of commands, in menu order.
class CommandTable {
public:
    static const std::vector<CommandInfo>& All();
    // The command of the id, or null.
    static const CommandInfo* Find(int id);
};
