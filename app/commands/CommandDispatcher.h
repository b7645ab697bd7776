#pragma once

#include "app/commands/CommandState.h"
#include "app/commands/CommandTable.h"

#include <functional>
#include <map>
#include <set>

// The one road of every command id, from the main menu, the tree's context menu, the task links and the
// home panel's quick links: a command runs only when its handler is wired, the user's menu offers it,
// its enable condition holds and its rights test passes. A command that is not wired, not offered or not
// enabled does nothing; a refused right says why.
class CommandDispatcher {
public:
    using Handler = std::function<void()>;

    struct Update {
        bool enabled = false;
        bool checked = false;
    };

    static constexpr const char* kNoEditRight = "该用户没有编辑档案权限！";
    static constexpr const char* kNoAddUnitRight = "没有新增单位的权限！";

    // Wires the handler of a command (replacing an earlier one); an empty handler unwires it.
    void SetHandler(int id, Handler handler);
    bool IsWired(int id) const { return m_handlers.count(id) != 0; }

    // The user's rights test.
    void SetRights(std::function<bool(int)> hasRight) { m_hasRight = std::move(hasRight); }
    // The commands the user's pruned main menu shows, and those the whole main menu holds before pruning:
    // a command of the table that the main menu never holds is not restricted by it.
    void SetOfferedCommands(std::set<int> offered, std::set<int> mainMenu) {
        m_offered = std::move(offered);
        m_mainMenu = std::move(mainMenu);
    }
    void SetStateSource(std::function<CommandState()> source) { m_state = std::move(source); }

    bool IsOffered(int id) const;
    // Enabled: wired, offered, allowed by the user's rights and its condition true now (an item the user
    // may not use is shown disabled, wherever it is offered); checked by its check rule.
    Update Query(int id) const;
    Update Query(int id, const CommandState& state) const;
    // Runs the command when it may run; true when its handler ran.
    bool Execute(int id);

    static bool ConditionHolds(const CommandInfo& info, const CommandState& state);
    static bool CheckHolds(const CommandInfo& info, const CommandState& state);

private:
    bool Right(int mask) const { return m_hasRight && m_hasRight(mask); }
    // Whether the command's rights tests would let it run.
    bool RightsAllow(const CommandInfo& info) const;
    CommandState State() const { return m_state ? m_state() : CommandState{}; }

    std::map<int, Handler> m_handlers;
    std::function<bool(int)> m_hasRight;
    std::set<int> m_offered;
    std::set<int> m_mainMenu;
    std::function<CommandState()> m_state;
};
