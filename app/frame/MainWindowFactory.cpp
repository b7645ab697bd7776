#include "app/frame/MainWindowFactory.h"

#include "app/controls/CEditSearch.h"
#include "app/frame/CMainFrame.h"
#include "app/home/CDlgHome.h"
#include "app/menu/FlatMenuHook.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupExtensions.h"
#include "app/view/CVELMView.h"
#include "app/work/LongWork.h"

QWidget* CreateMainWindow(CVELMApp& app, const std::string&) {
    CEditSearch::SetActiveDatabase([&app] { return app.m_pDataAccess; }, &LongWork::ReadOnDatabase);
    auto* frame = new CMainFrame(app);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->Create()) {
        delete frame;
        return nullptr;
    }
    frame->BuildMainMenu();
    InstallFlatMenuHook();
    app.m_hooks.selectedNode = [&app]() -> OrgNode* {
        return app.m_pDlgMenu != nullptr ? app.m_pDlgMenu->GetSelectedNode() : nullptr;
    };
    app.m_hooks.personById = [&app](const std::string& id) -> OrgNode* {
        if (app.m_pDlgMenu == nullptr) {
            return nullptr;
        }
        auto* item = app.m_pDlgMenu->FindItemById(id);
        return item != nullptr ? app.m_pDlgMenu->NodeOf(item) : nullptr;
    };
    app.m_hooks.evaluateWarnings = [&app] {
        if (app.m_pDlgMenu != nullptr) {
            app.m_pDlgMenu->EvaluateWarnings();
        }
    };
    app.m_hooks.reloadArchiveList = [&app] {
        if (app.m_pMainView != nullptr) {
            app.m_pMainView->ReloadAfterArchive();
        }
    };
    app.m_hooks.markHomePanelStale = [&app] {
        if (app.m_pMainView != nullptr && app.m_pMainView->Home() != nullptr) {
            app.m_pMainView->Home()->MarkStale();
        }
    };
    app.m_hooks.removeFlatMenuHook = [] { RemoveFlatMenuHook(); };
    app.m_hooks.statusPaneText = [&app](int pane, const std::string& text) {
        if (app.m_pMainFrame != nullptr) {
            app.m_pMainFrame->SetStatusPaneText(pane, text);
        }
    };
    app.m_hooks.statusTimer = [&app](bool run) {
        if (app.m_pMainFrame != nullptr) {
            app.m_pMainFrame->RunStatusTimer(run);
        }
    };
    frame->showMaximized();
    return frame;
}

void RegisterMainWindow() {
    shell::Extensions().createMainWindow = CreateMainWindow;
}
