#include "app/commands/CommandDispatcher.h"

#include "app/commands/CommandIds.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/core/MessageBox.h"

#include <string>

void CommandDispatcher::SetHandler(int id, Handler handler) {
    if (handler) {
        m_handlers[id] = std::move(handler);
    } else {
        m_handlers.erase(id);
    }
}

bool CommandDispatcher::IsOffered(int id) const {
    // The template generators are never offered by a menu, yet stay bound to their ids for whoever sends
    // them.
    if (m_offered.count(id) != 0 || id == cmd::kGenerateTemplates || id == cmd::kGenerateJpgTemplates) {
        return true;
    }
    // Commands outside the main menu (the archive list's sort menu, the fold buttons) are not pruned.
    return m_mainMenu.count(id) == 0;
}

bool CommandDispatcher::ConditionHolds(const CommandInfo& info, const CommandState& s) {
    using Sel = CommandState::Selection;
    switch (info.enable) {
    case EnableRule::Always:
        return true;
    case EnableRule::UnitSelected:
        return s.selection == Sel::Unit;
    case EnableRule::NodeSelected:
        return s.selection != Sel::None;
    case EnableRule::PersonSelected:
        return s.selection == Sel::Person;
    case EnableRule::TransferTarget:
        return s.selection != Sel::Person && s.clipboardHasTransfer;
    case EnableRule::ArchivePanelOpen:
        return s.archivePanelOpen;
    }
    return false;
}

bool CommandDispatcher::CheckHolds(const CommandInfo& info, const CommandState& s) {
    switch (info.check) {
    case CheckRule::None:
        return false;
    case CheckRule::BatchDeleteMode:
        return s.batchDeleteMode;
    case CheckRule::SortMode:
        return s.archivePanelOpen && s.archiveSortMode == info.sortMode;
    }
    return false;
}

CommandDispatcher::Update CommandDispatcher::Query(int id) const {
    return Query(id, State());
}

CommandDispatcher::Update CommandDispatcher::Query(int id, const CommandState& state) const {
    const CommandInfo* info = CommandTable::Find(id);
    if (info == nullptr) {
        return {};
    }
    return {IsWired(id) && IsOffered(id) && RightsAllow(*info) && ConditionHolds(*info, state),
            CheckHolds(*info, state)};
}

bool CommandDispatcher::RightsAllow(const CommandInfo& info) const {
    return info.rights == RightsTest::None || (Right(1) && !(info.rights == RightsTest::EditNotRight2 && Right(2)));
}

bool CommandDispatcher::Execute(int id) {
    const CommandInfo* info = CommandTable::Find(id);
    if (info == nullptr || !IsWired(id) || !ConditionHolds(*info, State())) {
        return false;
    }
    // The rights tests come first, so that a restriction that also took the item away is still told.
    if (info->rights != RightsTest::None && !Right(1)) {
        ui::MessageBox(kNoEditRight, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    if (info->rights == RightsTest::EditNotRight2 && Right(2)) {
        ui::MessageBox(kNoAddUnitRight, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    if (!IsOffered(id)) {
        return false;
    }
    // The handler may rewire commands while it runs; run a copy.
    const Handler handler = m_handlers.at(id);
    const sys::StallWatch::Place place([&] { return "命令 " + std::to_string(id) + " " + std::string(info->text); });
    handler();
    return true;
}
