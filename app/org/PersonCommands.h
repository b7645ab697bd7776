#pragma once

#include "app/org/CDlgMenu.h"

#include <memory>
#include <string>
#include <vector>

class CVELMApp;
class CommandDispatcher;
class WindowServices;
struct WindowDialogs;

// The persons pull-down's commands that change or move units and persons, and the data-maintenance
// commands: each runs its dialog and brings the tree in line afterwards. Rights and enable conditions
// are the dispatch's; the handlers assume they hold. The handlers keep the object alive.
class PersonCommands : public std::enable_shared_from_this<PersonCommands> {
public:
    PersonCommands(CVELMApp& app, WindowServices& windows) : m_app(app), m_windows(windows) {}

    // Wires every command whose dialog or hook is there.
    void Wire(CommandDispatcher& dispatcher);

    void OnAddUnit();
    void OnAddSubUnit();
    void OnAddPerson();
    void OnModify();
    void OnBatchAddPersons();
    void OnRetire();
    void OnToggleBatchDeleteMode();
    void OnDelete();
    void OnTransferOut();
    void OnTransferIn();
    void OnUnitBasicRecord();
    void OnGenerateJpgTemplates();
    void OnClearAllData();
    void OnBatchDeleteJunior();

    static constexpr const char* kReadFailed = "读取数据出错！";
    static constexpr const char* kTransferFailed = "调入失败！";
    static constexpr const char* kUnitRecordUnread = "读取单位基本情况记载失败！";
    static constexpr const char* kJpgTemplatesFailed = "生成JPG模板失败！";
    static constexpr const char* kClearFailed = "清空所有数据失败！";
    static constexpr const char* kSelectUnit = "必须要选中一个单位才能进行此操作！";
    static constexpr const char* kClearQuestion =
        "确认是否清空所有数据（清空后会导致录入的数据全据丢失，请谨慎操作！！！）";
    // The windows of the deletes while they run.
    static constexpr const char* kDeleting = "正在删除，请稍候...";
    static constexpr const char* kClearing = "正在清空所有数据，请稍候...";

private:
    void RunPersonDialog(int templateId, int kind, bool withParent);
    void RebuildTree();
    // Takes the records found out of the tree and the panel's lists after they were deleted.
    void RemoveNodes(CDlgMenu::TakeOut out);
    void FocusMainFrame();

    CVELMApp& m_app;
    WindowServices& m_windows;
};

// Puts the dialogs of the organisation subsystem into the main window's dialogs and wires their commands
// into each new main window.
void RegisterPersonDialogs(CVELMApp& app, WindowDialogs& dialogs);
