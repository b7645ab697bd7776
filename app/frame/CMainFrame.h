#pragma once

#include "app/commands/CommandDispatcher.h"
#include "app/dialogs/CFoldBar.h"
#include "app/dialogs/CTreeBar.h"
#include "app/menu/CMenuEx.h"
#include "app/menu/MenuImageList.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/WindowServices.h"
#include "app/view/CVELMDoc.h"
#include "platform/ui/Timers.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDlgMenu;
class CVELMApp;
class CVELMView;
class QLabel;
class QMenuBar;
class TreeBarEdge;

// The one top-level window of VELM: the owner-drawn main menu pruned for the user, the fold bar and the
// tree bar with the unit and person tree at its left, the main view in its middle and the status bar
// with the selection, the head count and a rotating note. Every command of the menus, the tree's context
// menu, the task links and the home panel's quick links goes through its one dispatch. It is the services
// of every window the program opens: the windows it makes are handed it, and they hand it on.
class CMainFrame : public QMainWindow, public TreePanelHost, public WindowServices {
public:
    static constexpr int kTimerStatus = 1001;
    static constexpr int kStatusPeriod = 5000;
    static constexpr int kBarModeTree = 5;
    static constexpr int kPaneZeroShortfall = 463;
    static constexpr const char* kExitQuestion = "确定要退出吗？";
    static constexpr const char* kTemplateImportFailed = "导入廉政电子表格模板文件失败！";
    static constexpr const char* kTemplateImportWait = "正在导入廉政电子表格，请稍候...";

    // The dialogs of the later subsystems outlive the frame.
    CMainFrame(CVELMApp& app, const WindowDialogs& dialogs, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The window's creation: status bar, fold and tree bars, view, caption, tree shown, status timer.
    bool Create();
    // The main menu for the logged-in user: menu 128 pruned, with its icons; the frame shows it.
    QMenuBar* BuildMainMenu();
    // 5 shows the tree bar and hides the fold bar; any other mode the other way round.
    void ShowControlBarMode(int mode) override;
    int BarMode() const { return m_nBarMode; }

    void OnSwitchUser();
    void OnWarningSettings();
    void OnImportTableTemplates();
    // Files dropped on the window: folders of units and persons, or documents.
    void OnDropFiles(const std::vector<std::string>& paths);
    // Status pane 2's note moves on (the status timer).
    void OnTimer(int id);
    // Stops or restarts the status timer (network mode stops it while the connection is down).
    void RunStatusTimer(bool run) override;
    // Everything that depends on the user: menu, dispatch, home panel, task links.
    void RebuildForUser();

    CommandDispatcher& Dispatcher() { return m_dispatcher; }
    CommandState CurrentState() const;
    CVELMView* View() const { return m_pView; }
    CDlgMenu* Tree() const;
    std::string PaneText(int pane) const;
    const CMenuEx& Menu() const { return m_menu; }
    int RotationIndex() const { return m_nRotation; }

    // The open-file dialog of the template import: the chosen paths, none after Cancel. Tests put in
    // their own chooser.
    using FileChooser = std::function<std::vector<std::string>()>;
    static void SetTemplateFileChooser(FileChooser chooser);

    // WindowServices.
    OrgNode* SelectedNode() override;
    OrgNode* PersonById(const std::string& id) override;
    void SelectNodeById(const std::string& id) override;
    CDlgMenu* TreePanel() override { return Tree(); }
    void EvaluateWarnings() override;
    void ReloadArchiveList() override;
    void MarkHomePanelStale() override;
    void FocusMainWindow() override { setFocus(); }
    CommandDispatcher* Commands() override { return &m_dispatcher; }
    const WindowDialogs& Dialogs() const override { return m_dialogs; }

    // TreePanelHost, and WindowServices.
    void SetStatusPaneText(int pane, const std::string& text) override;
    void CloseArchivePanel() override;
    bool IsArchivePanelShown() const override;
    void ShowArchivePanel() override;
    void ReloadArchivePanel() override;
    void RefreshHomeCounters() override;
    void OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;

    // The three notes of pane 2 and the one of edition 18.
    static const std::array<const char*, 3>& StatusNotes();
    static constexpr const char* kEditionNote = "领导干部廉政档案管理系统";

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void WireCommands();
    void UpdateOfferedCommands(const MenuItems& menu);
    void SizePaneZero();
    // Shows the pane's text within the pane's width, elided in the middle; the whole text as its tip.
    void ShowPaneText(int pane);
    // The head count of pane 1 follows every node added to or taken from the tree, once the change is done.
    void WatchTreeRows(CDlgMenu& panel);
    void RefreshStateCounts();

    CVELMApp& m_app;
    const WindowDialogs& m_dialogs;
    CommandDispatcher m_dispatcher;
    CVELMDoc m_doc;
    CVELMView* m_pView = nullptr;
    CFoldBar* m_pFoldBar = nullptr;
    CTreeBar* m_pTreeBar = nullptr;
    TreeBarEdge* m_pTreeBarEdge = nullptr; // owned by the splitter
    std::array<QLabel*, 3> m_panes{};
    std::array<QString, 3> m_paneTexts; // the whole texts, as written
    std::array<int, 3> m_paneWidths{};  // the widths the panes were given at creation
    bool m_bCountsPending = false;
    int m_nBarMode = kBarModeTree;
    CMenuEx m_menu;
    MenuImageList m_menuImages;
    int m_nRotation = 0;
    ui::Timers m_timers;
    bool m_bCloseWithoutQuestion = false;
};
