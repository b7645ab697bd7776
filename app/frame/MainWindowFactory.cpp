/*
 * Gives the search boxes their database access, builds the main frame and registers that whole
 * sequence with the start-up as a callback. A frame whose creation fails is deleted here; one that
 * is shown deletes itself when it closes.
 */
#include "app/frame/MainWindowFactory.h"

#include "app/controls/CEditSearch.h"
#include "app/frame/CMainFrame.h"
#include "app/menu/FlatMenuHook.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupExtensions.h"
#include "app/work/LongWork.h"

QWidget* CreateMainWindow(CVELMApp& app, const WindowDialogs& dialogs, const std::string&) {
    // The lambda reads the pointer afresh at each call, so the application object must outlive it.
    CEditSearch::SetActiveDatabase([&app] { return app.m_pDataAccess; }, &LongWork::ReadOnDatabase);
    auto* frame = new CMainFrame(app, dialogs);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->Create()) {
        delete frame;
        return nullptr;
    }
    frame->BuildMainMenu();
    InstallFlatMenuHook();
    frame->showMaximized();
    return frame;
}

void RegisterMainWindow(const WindowDialogs& dialogs, shell::StartupExtensions& startup) {
    startup.createMainWindow = [&dialogs](CVELMApp& app, const std::string& documentFile) {
        return CreateMainWindow(app, dialogs, documentFile);
    };
}
