/*
 * Builds the main window and ties its parts together: the tree panel, the view beside it, the main
 * menu and the status bar. Commands pass through OnCommand to the dispatcher, which runs the
 * handlers set in WireCommands and asks CurrentState and the user's rights what is enabled. Create
 * has to succeed before the window is of use; the tree panel comes into being only at its end, so
 * methods that reach for the tree or the view test for null. A change of user keeps the window and
 * rebuilds the menu, the home panel and the task links. The status panes keep their full texts
 * apart from what the labels show.
 */
#include "app/frame/CMainFrame.h"

#include "app/about/AboutCaption.h"
#include "app/admin/NetworkMode.h"
#include "app/commands/CommandIds.h"
#include "app/dialogs/AppTemplates.h"
#include "app/dialogs/FailureTeller.h"
#include "app/frame/TreeBarEdge.h"
#include "app/home/CDlgHome.h"
#include "app/login/CDlgLogin.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuResources.h"
#include "app/org/CDlgMenu.h"
#include "org/warnings/WarningEvaluator.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "app/view/CVELMView.h"
#include "app/work/LongWork.h"
#include "common/file/CFuncFile.h"
#include "forms/templates/TemplateImport.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/core/MessageBox.h"

#include <QAbstractItemModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>

namespace {

constexpr int kMenuIcons = 247;
constexpr int kStatusBarId = 59393;
// A sample of the head count text. Pane 1 is given the width this needs as its base, so counts of
// up to this length leave the bar's layout alone.
constexpr const char* kPaneOneSizer = "在职:200  调离:200  离职:200  退休:100";
// OnTimer steps through these with a modulus of 3 written out there, so adding or dropping a note
// means changing both places.
constexpr std::array<const char*, 3> kNotes = {"廉政档案 规范管理", "数据重要 定期备份", "预警提醒 及时处理"};
constexpr int kMaxDroppedPath = 255;
// Status panes: the text's left and right margins, and what a pane keeps beside its text for its border.
constexpr int kPaneMargins = 8;
constexpr int kPaneAir = 4;
// Must not exceed kPaneAir. A pane is sized to its text plus 8 + 4 pixels and ShowPaneText takes
// off 8 + 2, which leaves 2 pixels over; with a larger border the pane would shorten the very text
// it was sized for.
constexpr int kPaneBorders = 2;

// The commands with an icon in the main menu, in the order of the icons of bitmap 247.
constexpr int kIconCommands[] = {cmd::kAddUnit,      cmd::kAddSubUnit,     cmd::kAddPerson,       cmd::kModify,
                                 cmd::kDelete,       cmd::kSortOrder,      cmd::kExpandAll,       cmd::kCollapseAll,
                                 cmd::kSelectRoot,   cmd::kUserManage,     cmd::kChangePassword,  cmd::kAppAbout,
                                 cmd::kNewArchive,   cmd::kNewScanArchive, cmd::kNewExcelArchive, cmd::kNewWordArchive,
                                 cmd::kNewPdfArchive};

// Holds the replacement for the file dialog. It is built at first use, and while it is empty the
// real dialog is shown.
CMainFrame::FileChooser& Chooser() {
    static CMainFrame::FileChooser chooser;
    return chooser;
}

// An empty result means that the user cancelled. The folder is remembered only after a choice, so
// a cancelled dialog leaves the next start folder as it was.
std::vector<std::string> ChooseTemplateFiles(QWidget* parent) {
    if (Chooser()) {
        return Chooser()();
    }
    const QStringList chosen =
        QFileDialog::getOpenFileNames(parent, QStringLiteral("请选择一个廉政电子表格文件"), ui::FileDialogStartFolder(),
                                      QStringLiteral("廉政电子表格文件 (*.tmp)"));
    if (!chosen.isEmpty()) {
        ui::RememberFileDialogFolder(chosen.front());
    }
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        paths.push_back(path.toStdString());
    }
    return paths;
}

QLabel* MakePane(QWidget* parent, bool bordered) {
    auto* pane = new QLabel(parent);
    pane->setFont(gdi::Font("宋体", 12, gdi::FW_NORMAL).QtFont());
    pane->setContentsMargins(kPaneMargins / 2, 0, kPaneMargins / 2, 0);
    // A framed label indents its text by half an "x" of its own accord; the margins are the only air a pane
    // keeps, or a pane sized to its text cuts off the last character.
    pane->setIndent(0);
    pane->setStyleSheet(bordered ? QStringLiteral("QLabel { border: 1px solid #b8c2cf; border-radius: 1px; "
                                                  "background: rgba(255,255,255,110); color: #333; }")
                                 : QStringLiteral("QLabel { border: none; color: #333; }"));
    return pane;
}

} // namespace

const std::array<const char*, 3>& CMainFrame::StatusNotes() {
    static const std::array<const char*, 3> notes = kNotes;
    return notes;
}

void CMainFrame::SetTemplateFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

// Sets up no more than the title and the timers. The widgets are made in Create, which can report
// a failure where a constructor cannot return one.
CMainFrame::CMainFrame(CVELMApp& app, const WindowDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_dialogs(dialogs), m_timers(this, [this](int id) { OnTimer(id); }) {
    setWindowTitle(QString::fromUtf8(CVELMApp::kAppTitle));
}

// The timers stop first, so that no tick reaches a half-destroyed window. FreeNodes runs while the
// tree panel still exists, since Qt deletes child widgets later, in the base destructor. The
// application's pointer is cleared only if it still names this window, as another may have taken
// its place.
CMainFrame::~CMainFrame() {
    m_timers.KillAll();
    if (CDlgMenu* tree = Tree()) {
        tree->FreeNodes();
    }
    if (m_app.m_pWindows == this) {
        m_app.m_pWindows = nullptr;
    }
}

// Null until the tree bar has made its panel at the first sizing, and also when making it failed.
// Callers must test the result.
CDlgMenu* CMainFrame::Tree() const {
    return m_pTreeBar != nullptr ? dynamic_cast<CDlgMenu*>(m_pTreeBar->Panel()) : nullptr;
}

OrgNode* CMainFrame::SelectedNode() {
    CDlgMenu* tree = Tree();
    return tree != nullptr ? tree->GetSelectedNode() : nullptr;
}

// The node comes back as found, without a test that it is a person; null when there is no tree or
// no item with the id. The tree holds the node, so the pointer must not be kept beyond the tree's
// nodes.
OrgNode* CMainFrame::PersonById(const std::string& id) {
    CDlgMenu* tree = Tree();
    QTreeWidgetItem* item = tree != nullptr ? tree->FindItemById(id) : nullptr;
    return item != nullptr ? tree->NodeOf(item) : nullptr;
}

void CMainFrame::SelectNodeById(const std::string& id) {
    if (CDlgMenu* tree = Tree()) {
        tree->SelectNodeById(id);
    }
}

void CMainFrame::EvaluateWarnings() {
    if (CDlgMenu* tree = Tree()) {
        tree->EvaluateWarnings();
    }
}

void CMainFrame::ReloadArchiveList() {
    if (m_pView != nullptr) {
        m_pView->ReloadAfterArchive();
    }
}

void CMainFrame::MarkHomePanelStale() {
    if (m_pView != nullptr && m_pView->Home() != nullptr) {
        m_pView->Home()->MarkStale();
    }
}

// The order matters: the panes exist before a status text is set, the view before WireCommands
// uses it, and the tree panel is forced into being last. False means that a bar or the tree panel
// could not be made.
bool CMainFrame::Create() {
    setAcceptDrops(true);
    m_app.m_pWindows = this;
    // Given as functions and not as values, so that each call reads the rights and the selection
    // of that moment, also after another user has logged in.
    m_dispatcher.SetRights([this](int mask) { return m_app.HasRight(mask); });
    m_dispatcher.SetStateSource([this] { return CurrentState(); });

    // Status bar: the selection, the head count, the note.
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("status%1").arg(kStatusBarId));
    bar->setSizeGripEnabled(false);
    bar->setStyleSheet(QStringLiteral("QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                      "stop:0 #f4f7fb, stop:1 #dfe6ef); border-top: 1px solid #b8c2cf; }"
                                      "QStatusBar::item { border: none; }"));
    m_panes[0] = MakePane(bar, false);
    m_panes[1] = MakePane(bar, true);
    m_panes[2] = MakePane(bar, true);
    const QFontMetrics metrics(m_panes[1]->font());
    // The 12 is the allowance of SetStatusPaneText, kPaneMargins + kPaneAir = 8 + 4, so the sample
    // text just fits without making the pane grow.
    m_panes[1]->setFixedWidth(metrics.horizontalAdvance(QString::fromUtf8(kPaneOneSizer)) + 12);
    m_panes[2]->setFixedWidth(metrics.horizontalAdvance(QString::fromUtf8(kEditionNote)) + 12);
    // Records the base widths from which growth is measured, and so has to come before the first
    // SetStatusPaneText. setFixedWidth also sets the minimum width, which can be read here before
    // any layout has run. Pane 0 has no base: it takes what is left.
    for (std::size_t i = 1; i < m_panes.size(); ++i) {
        m_paneWidths[i] = m_panes[i]->minimumWidth();
    }
    SetStatusPaneText(2, kNotes[0]);
    bar->addWidget(m_panes[0]);
    bar->addWidget(m_panes[1]);
    bar->addWidget(m_panes[2]);

    // The fold bar, the tree bar with the tree panel, and the view.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pFoldBar = new CFoldBar(central);
    m_pTreeBar = new CTreeBar(
        [this](QWidget* treeBar) -> std::unique_ptr<QWidget> {
            // Runs at the tree bar's first sizing. A null result leaves Tree() null, and Create
            // then answers false.
            auto panel = std::make_unique<CDlgMenu>(m_app, *this, treeBar);
            if (!panel->Create(treeBar)) {
                return nullptr;
            }
            WatchTreeRows(*panel);
            return panel;
        },
        central);
    if (!m_pFoldBar->Create(central) || !m_pTreeBar->Create(central)) {
        return false;
    }
    m_pFoldBar->InitButton();
    m_pFoldBar->SetUnfoldHandler([this] { OnCommand(cmd::kUnfoldTree); });
    m_pFoldBar->setFixedWidth(CFoldBar::kWidth);
    // The tree bar and the view share a splitter: the bar is widened by dragging its edge.
    auto* splitter = new QSplitter(Qt::Horizontal, central);
    m_pView = new CVELMView(m_app, *this, m_dispatcher, splitter);
    splitter->addWidget(m_pTreeBar);
    splitter->addWidget(m_pView);
    // With factors 0 and 1 the view takes the extra room when the window is resized, and the tree
    // bar keeps the width the user gave it.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    m_pTreeBarEdge = new TreeBarEdge(
        *splitter, *m_pTreeBar,
        {[this] { return m_app.GetProfileInt(shell::kSettings, TreeBarEdge::kSetting, 0); },
         // A preference: when it cannot be kept, the next start offers the width kept before.
         [this](int width) { (void)m_app.WriteProfileInt(shell::kSettings, TreeBarEdge::kSetting, width); }});
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1366 pixels is taken as the screen's width.
    m_pTreeBarEdge->Restore(screen != nullptr ? screen->availableGeometry().width() : 1366);
    layout->addWidget(m_pFoldBar);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    setWindowTitle(
        QString::fromStdString(AboutCaption(m_app.m_bSocketMode, m_app.m_bReportClient, m_app.m_bSQLServer)));
    ShowControlBarMode(kBarModeTree);
    // App type 18 shows one fixed note. The timer is not started for it, because the first tick
    // would replace that note with one of the rotating ones.
    if (m_app.m_iAppType == 18) {
        SetStatusPaneText(2, kEditionNote);
    } else {
        m_timers.Set(kTimerStatus, kStatusPeriod);
    }
    m_doc.OnNewDocument();
    WireCommands();
    m_pView->OnInitialUpdate();
    // The tree bar makes the tree panel at its first sizing, which must not wait for the window to show.
    QResizeEvent sizing(QSize(m_pTreeBar->width(), std::max(m_pTreeBar->height(), 400)), m_pTreeBar->size());
    // sendEvent delivers before it returns, whereas a posted event would wait for the event loop;
    // the test of Tree() below relies on that.
    QCoreApplication::sendEvent(m_pTreeBar, &sizing);
    return Tree() != nullptr;
}

// Used again when the user changes, since the menu is pruned for the user, the rights and the
// mode. setMenuBar disposes of the bar it replaces. The home links and task links are refreshed
// last, after the dispatcher has learned the new set of offered commands.
QMenuBar* CMainFrame::BuildMainMenu() {
    m_menuImages = MenuImageList(gdi::LoadBitmap(kMenuIcons), 16, gdi::kMagenta);
    MenuAudience audience;
    audience.edition = m_app.m_iAppType;
    audience.networkMode = m_app.m_bSocketMode == 1;
    audience.sqlServer = m_app.m_bSQLServer == 1;
    audience.reportClient = m_app.m_bReportClient == 1;
    audience.user = m_app.m_strLoginUser;
    audience.hasRight = [this](int mask) { return m_app.HasRight(mask); };
    const MenuItems items = BuildPrunedMainMenu(audience);
    m_menu.SetPopupFlag(0);
    m_menu.LoadFromItems(items);
    m_menu.SetImageList(&m_menuImages);
    m_menu.SetImageIndices(kIconCommands, static_cast<int>(std::size(kIconCommands)));
    UpdateOfferedCommands(items);
    QMenuBar* menuBar = m_menu.CreateMenuBar(
        this, [this](int id) { OnCommand(id); },
        [this](int id) {
            const CommandDispatcher::Update u = m_dispatcher.Query(id);
            return CMenuEx::ItemState{false, !u.enabled, u.checked};
        });
    setMenuBar(menuBar);
    if (m_pView != nullptr && m_pView->Home() != nullptr) {
        m_pView->Home()->RefreshLinks();
    }
    if (CDlgMenu* tree = Tree()) {
        tree->RedrawTaskLinks();
    }
    return menuBar;
}

// The dispatcher gets two sets: the ids left in the pruned menu and the ids of the whole menu
// resource. An id in the second alone was pruned away, while an id in neither was never a menu
// command; one set could not tell these apart.
void CMainFrame::UpdateOfferedCommands(const MenuItems& menu) {
    const std::vector<int> offered = MenuCommandIds(menu);
    const std::vector<int> whole = MenuCommandIds(*FindMenuResource(IDR_MAINFRAME));
    m_dispatcher.SetOfferedCommands(std::set<int>(offered.begin(), offered.end()),
                                    std::set<int>(whole.begin(), whole.end()));
}

// Stopping the timer leaves the present text in pane 2, so a caller can show a text of its own
// there without the next tick replacing it.
void CMainFrame::RunStatusTimer(bool run) {
    if (run) {
        m_timers.Set(kTimerStatus, kStatusPeriod);
    } else {
        m_timers.Kill(kTimerStatus);
    }
}

void CMainFrame::WireCommands() {
    m_pView->WireCommands(m_dispatcher);
    m_dispatcher.SetHandler(cmd::kUnfoldTree, [this] { ShowControlBarMode(kBarModeTree); });
    m_dispatcher.SetHandler(cmd::kSwitchUser, [this] { OnSwitchUser(); });
    m_dispatcher.SetHandler(cmd::kAppExit, [this] { close(); });
    m_dispatcher.SetHandler(cmd::kAppAbout, [this] { m_app.OnAppAbout(); });
    m_dispatcher.SetHandler(cmd::kServerConfig, [this] { admin::OnServerConfig(m_app); });
    // Tests the connection at the time of wiring; without one the import gets no handler here.
    // OnImportTableTemplates tests again when it runs.
    if (m_app.m_pDataAccess != nullptr) {
        m_dispatcher.SetHandler(cmd::kImportTableTemplates, [this] { OnImportTableTemplates(); });
    }
    // OnWarningSettings calls this hook without a test of its own and depends on being wired only
    // when the hook is set.
    if (m_dialogs.runAutoWarning) {
        m_dispatcher.SetHandler(cmd::kWarningSettings, [this] { OnWarningSettings(); });
    }
    // These run after the window's own handlers are set. Empty entries are skipped, because
    // calling an empty std::function throws.
    for (const auto& wire : m_dialogs.wireCommands) {
        if (wire) {
            wire(m_dispatcher, *this);
        }
    }
}

// Put together afresh at each call. Whatever is absent, be it the tree, the clipboard hook or an
// open archive panel, leaves its part of the state at the default or at false.
CommandState CMainFrame::CurrentState() const {
    CommandState state;
    const CDlgMenu* tree = Tree();
    if (tree != nullptr) {
        const OrgNode* node = tree->GetSelectedNode();
        state.selection = node == nullptr    ? CommandState::Selection::None
                          : node->IsPerson() ? CommandState::Selection::Person
                                             : CommandState::Selection::Unit;
        state.batchDeleteMode = tree->HasCheckBoxes();
    }
    state.clipboardHasTransfer = m_dialogs.clipboardHasTransfer && m_dialogs.clipboardHasTransfer();
    if (m_pView != nullptr && m_pView->IsArchivePanelShown()) {
        state.archivePanelOpen = true;
        state.archiveSortMode = m_pView->ArchivePanel()->SortMode();
    }
    return state;
}

// The mode is noted even when the bars do not exist yet. Afterwards just one of the two bars is
// visible: any mode other than kBarModeTree hides the tree and shows the fold bar.
void CMainFrame::ShowControlBarMode(int mode) {
    m_nBarMode = mode;
    if (m_pTreeBar == nullptr || m_pFoldBar == nullptr) {
        return;
    }
    if (mode == kBarModeTree) {
        m_pFoldBar->hide();
        m_pTreeBar->show();
    } else {
        m_pTreeBar->hide();
        m_pFoldBar->show();
    }
}

// After note 2 comes (2 + 1) % 3 = 0, the first again. The timer's id is not looked at, so a
// further timer in m_timers would turn the notes as well.
void CMainFrame::OnTimer(int) {
    m_nRotation = (m_nRotation + 1) % 3;
    SetStatusPaneText(2, kNotes[static_cast<std::size_t>(m_nRotation)]);
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (!m_timers.Handle(event)) {
        QMainWindow::timerEvent(event);
    }
}

// Gives pane 0 the width that the others leave. If pane 1 has grown from a base of 300 to 340 and
// pane 2 not at all, pane 0 loses 40. The null test covers a resize that arrives before Create has
// made the panes.
void CMainFrame::SizePaneZero() {
    if (m_panes[0] == nullptr) {
        return;
    }
    // What the other panes grew by for their longer notes comes off pane 0, so that all stay in the bar.
    int grown = 0;
    for (std::size_t i = 1; i < m_panes.size(); ++i) {
        grown += std::max(0, m_panes[i]->minimumWidth() - m_paneWidths[i]);
    }
    // Clamped at 0 for a window narrower than the other panes need. The text is fitted again at
    // once, since the room for it has changed.
    m_panes[0]->setFixedWidth(std::max(0, width() - kPaneZeroShortfall - grown));
    ShowPaneText(0);
}

// Works from the full text in m_paneTexts, never from the label, which may hold a shortened one; a
// pane that widens thus gets its whole text back. The minimum width is the one fixed last, valid
// before the layout has caught up.
void CMainFrame::ShowPaneText(int pane) {
    QLabel* label = m_panes[static_cast<std::size_t>(pane)];
    const QString& text = m_paneTexts[static_cast<std::size_t>(pane)];
    const QMargins margins = label->contentsMargins();
    // The margins and the pane's border.
    const int room = std::max(0, label->minimumWidth() - margins.left() - margins.right() - kPaneBorders);
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    label->setText(shown);
    // A shortened text can be read whole in the tooltip; an empty string removes the tooltip of an
    // earlier text.
    label->setToolTip(shown == text ? QString() : text);
}

// Filling the tree can signal many times in a row. The first signal queues a count and sets the
// flag, and the rest find it set: 500 separate insertions in one go lead to one count, made once
// control is back in the event loop and the change is complete.
void CMainFrame::WatchTreeRows(CDlgMenu& panel) {
    QAbstractItemModel* model = panel.Tree()->model();
    auto schedule = [this] {
        if (!m_bCountsPending) {
            m_bCountsPending = true;
            QMetaObject::invokeMethod(
                this, [this] { RefreshStateCounts(); }, Qt::QueuedConnection);
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, schedule);
}

void CMainFrame::RefreshStateCounts() {
    // Cleared before the early return below; left set, it would keep WatchTreeRows from ever
    // queuing another count.
    m_bCountsPending = false;
    CDlgMenu* tree = Tree();
    if (tree == nullptr) {
        return;
    }
    std::vector<OrgNode*> nodes;
    nodes.reserve(tree->m_arrNodes.size());
    for (const auto& node : tree->m_arrNodes) {
        nodes.push_back(node.get());
    }
    SetStatusPaneText(1, CountStates(nodes).StatusText());
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Pane 0 has a fixed width and does not follow the window by itself.
    SizePaneZero();
}

// Anything but a yes keeps the window open, and the second button, no, is the default, so a stray
// Enter does not end the program. OnSwitchUser sets the flag that skips the question.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_bCloseWithoutQuestion) {
        event->accept();
        return;
    }
    const int answer =
        ui::MessageBox(kExitQuestion, "程序退出", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
    if (answer == ui::IDYES) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Giving up the login ends the program instead of returning to the former user. The flag must be
// set before close(), which runs closeEvent before it returns.
void CMainFrame::OnSwitchUser() {
    int answer = ui::IDCANCEL;
    if (m_app.Services() != nullptr) {
        answer = m_app.Services()->RunLogin(m_app);
    } else {
        CDlgLogin login(nullptr, m_app);
        // Points at a local dialog, so it is cleared as soon as DoModal returns.
        m_app.m_pDlgLogin = &login;
        answer = login.DoModal();
        m_app.m_pDlgLogin = nullptr;
    }
    if (answer != ui::IDOK) {
        m_bCloseWithoutQuestion = true;
        close();
        return;
    }
    RebuildForUser();
    if (m_pView != nullptr && m_pView->ArchivePanel() != nullptr) {
        m_pView->ArchivePanel()->ReloadForSelection();
    }
}

void CMainFrame::RebuildForUser() {
    // Comes first, because it tells the dispatcher what the new user is offered before the home
    // panel and the task links are made anew.
    BuildMainMenu();
    if (m_pView != nullptr) {
        m_pView->RecreateHome();
    }
    if (CDlgMenu* tree = Tree()) {
        tree->FillTaskLinks();
    }
}

void CMainFrame::OnWarningSettings() {
    if (m_dialogs.runAutoWarning(*this) == ui::IDOK) {
        if (CDlgMenu* tree = Tree()) {
            tree->EvaluateWarnings();
        }
    }
}

// Imports the files in turn and stops at the first that fails, without undoing the earlier ones.
// With A, B and C chosen and B failing, the message names B, lists A as imported, and C is not
// tried.
void CMainFrame::OnImportTableTemplates() {
    const std::vector<std::string> paths = ChooseTemplateFiles(this);
    if (paths.empty()) {
        ui::MessageBox("需要选中一个廉政电子表格模板文件！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    std::string error;
    std::string failedFile;
    std::string stored; // the files stored before one failed: they stay stored
    if (m_app.m_pDataAccess == nullptr) {
        // Nothing can be stored: that is a failed import, never a success.
        error = m_app.DatabaseError();
    } else {
        // The templates go into the program's own database, which only the UI thread's connection holds.
        LongWork work(kTemplateImportWait);
        work.InSlices([&](ui::WorkMonitor& monitor) {
            for (const std::string& path : paths) {
                monitor.Tick();
                if (!forms::ImportTemplateFile(*m_app.m_pDataAccess, path, 0, error)) {
                    failedFile = path;
                    break;
                }
                stored += (stored.empty() ? "" : "、") + std::filesystem::path(path).filename().string();
            }
        });
    }
    if (!error.empty()) {
        TellFailure({kTemplateImportFailed, error, failedFile, stored.empty() ? std::string() : "已导入：" + stored});
    } else {
        ui::MessageBox("导入廉政电子表格成功！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
}

// A drop is imported either as folders or as files. When it holds both, the files win: two folders
// and three files lead to one call with false and the three files. The flag is true only for a
// drop of folders alone.
void CMainFrame::OnDropFiles(const std::vector<std::string>& dropped) {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (const std::string& path : dropped) {
        // The length is counted in UTF-8 bytes, not characters: a common Chinese character takes
        // 3, so 85 of them reach the limit of 255. Longer paths are left out silently.
        if (path.empty() || path.size() > kMaxDroppedPath) {
            continue;
        }
        (CFuncFile::IsDirectory(path) ? folders : files).push_back(path);
    }
    if ((folders.empty() && files.empty()) || !m_dialogs.runAutoImport) {
        return;
    }
    if (files.empty()) {
        m_dialogs.runAutoImport(*this, true, folders);
    } else {
        m_dialogs.runAutoImport(*this, false, files);
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

// Links that are not local files are dropped here, as dragEnterEvent accepts any URL; if none
// remains, OnDropFiles returns without importing.
void CMainFrame::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// Gives the full text, even when the label shows it shortened, and an empty string for a pane
// number outside 0 to 2.
std::string CMainFrame::PaneText(int pane) const {
    return pane >= 0 && pane < 3 ? m_paneTexts[static_cast<std::size_t>(pane)].toStdString() : std::string();
}

void CMainFrame::SetStatusPaneText(int pane, const std::string& text) {
    if (pane < 0 || pane >= 3 || m_panes[static_cast<std::size_t>(pane)] == nullptr) {
        return;
    }
    QLabel* label = m_panes[static_cast<std::size_t>(pane)];
    m_paneTexts[static_cast<std::size_t>(pane)] = QString::fromStdString(text);
    if (pane != 0) {
        // Panes 1 and 2 grow to show a longer note whole (the network mode's retry notes); pane 0 makes room.
        const int needed =
            label->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + kPaneMargins + kPaneAir;
        // With a base of 150, a text 180 wide needs 180 + 8 + 4 = 192 and the pane grows to that;
        // a later short text brings it back to 150, never below.
        const int width = std::max(m_paneWidths[static_cast<std::size_t>(pane)], needed);
        if (width != label->minimumWidth()) {
            label->setFixedWidth(width);
            SizePaneZero();
        }
    }
    // Must follow the resizing above, because the room for the text is taken from the pane's fixed
    // width.
    ShowPaneText(pane);
    // Draws at once instead of at the next turn of the event loop, so the text also appears when
    // the UI thread is about to be busy.
    label->repaint();
}

bool CMainFrame::IsArchivePanelShown() const {
    return m_pView != nullptr && m_pView->IsArchivePanelShown();
}

void CMainFrame::ShowArchivePanel() {
    if (m_pView != nullptr) {
        m_pView->ShowArchivePanel();
    }
}

void CMainFrame::ReloadArchivePanel() {
    if (m_pView != nullptr && m_pView->ArchivePanel() != nullptr) {
        m_pView->ArchivePanel()->ReloadForSelection();
    }
}

void CMainFrame::CloseArchivePanel() {
    if (m_pView != nullptr) {
        m_pView->CloseArchivePanel();
    }
}

void CMainFrame::RefreshHomeCounters() {
    if (m_pView != nullptr && m_pView->Home() != nullptr) {
        m_pView->Home()->RefreshCounters();
    }
}

// The task links are redrawn after every command, since it may have changed the selection or a
// mode on which their state depends.
void CMainFrame::OnCommand(int id) {
    m_dispatcher.Execute(id);
    if (CDlgMenu* tree = Tree()) {
        tree->RedrawTaskLinks();
    }
}

// Asks the same query as the menu's items, so that other callers get the answer the menu shows.
bool CMainFrame::IsCommandEnabled(int id) {
    return m_dispatcher.Query(id).enabled;
}
