#include "app/archive/window/ArchiveEntryPoints.h"

#include "app/archive/images/ImageEntryPoints.h"
#include "app/archive/page/CDlgArchiveHost.h"
#include "app/archive/window/CDlgArchive.h"
#include "app/commands/MainWindowExtensions.h"
#include "app/org/CDlgManualWarning.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupExtensions.h"
#include "archive/store/RecordLookup.h"
#include "common/db/CDataAccess.h"

namespace {

int RunArchiveWindow(CVELMApp& app) {
    CDlgArchive window(app, nullptr);
    return window.DoModal();
}

// Offline mode reads the person's archives only; the window's end is the program's end.
void RunOfflineWindow(CVELMApp& app) {
    app.m_bEditable = 0;
    app.m_bNewArchive = 0;
    if (app.m_pDataAccess != nullptr && !app.m_curArchive.m_strWID.empty()) {
        app.m_curArchive.m_nKind = archive::RecordKindOf(*app.m_pDataAccess, app.m_curArchive.m_strWID);
    }
    RunArchiveWindow(app);
}

} // namespace

void RegisterArchiveWindows(CVELMApp& app) {
    MainWindowExt().createArchiveHost = [&app](QWidget* view) -> std::unique_ptr<ArchiveHost> {
        return std::make_unique<CDlgArchiveHost>(app, view);
    };
    MainWindowExt().runArchiveWindow = [&app] { return RunArchiveWindow(app); };
    shell::Extensions().runArchiveWindow = [](CVELMApp& offlineApp) { RunOfflineWindow(offlineApp); };
    ArchiveWindowHooks& hooks = ArchiveWindowExt();
    hooks.runManualWarning = [](const std::string& reason) { return RunManualWarning(reason); };
    hooks.runMakeImages = [](forms::PageExportSource& pages) { return RunMakeImagesDialog(pages, nullptr); };
}
