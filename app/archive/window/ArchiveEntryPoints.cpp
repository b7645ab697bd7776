/*
 * Connects the archive window to its openers by filling their tables with callbacks. The normal
 * program gets the panel in the main view, the modal window and two dialogs for the hooks; offline
 * mode gets a read-only window through the start-up table. Both kinds of window end in
 * RunArchiveWindow.
 */
#include "app/archive/window/ArchiveEntryPoints.h"

#include "app/archive/images/ImageEntryPoints.h"
#include "app/archive/page/CDlgArchiveHost.h"
#include "app/archive/window/CDlgArchive.h"
#include "app/org/CDlgManualWarning.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupExtensions.h"
#include "app/shell/WindowServices.h"
#include "archive/store/RecordLookup.h"
#include "common/db/CDataAccess.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Blocks until the window closes and returns its dialog result. With null windows, the command for
// making an offline archive stays disabled and no warnings are evaluated after a store.
int RunArchiveWindow(CVELMApp& app, const ArchiveWindowHooks& hooks, WindowServices* windows,
                     std::vector<std::string> scannedPages, std::string documentFile) {
    CDlgArchive window(app, hooks, windows, nullptr, std::move(scannedPages), std::move(documentFile));
    return window.DoModal();
}

// Offline mode reads the person's archives only; the window's end is the program's end.
void RunOfflineWindow(CVELMApp& app, const ArchiveWindowHooks& hooks) {
    app.m_bEditable = 0;
    app.m_bNewArchive = 0;
    if (app.m_pDataAccess != nullptr && !app.m_curArchive.m_strWID.empty()) {
        // The kind is set before the window is made, because its constructor decides by it whether
        // to read ahead.
        app.m_curArchive.m_nKind = archive::RecordKindOf(*app.m_pDataAccess, app.m_curArchive.m_strWID);
    }
    RunArchiveWindow(app, hooks, nullptr, {}, {});
}

} // namespace

void RegisterArchiveWindows(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks) {
    dialogs.createArchiveHost = [&app](WindowServices& windows, QWidget* view) -> std::unique_ptr<ArchiveHost> {
        return std::make_unique<CDlgArchiveHost>(app, windows, view);
    };
    // The application and hooks are captured by reference: both must outlive this callback, and
    // hooks filled in later are seen when a window opens.
    dialogs.runArchiveWindow = [&app, &hooks](WindowServices& windows, std::vector<std::string> scannedPages,
                                              std::string documentFile) {
        return RunArchiveWindow(app, hooks, &windows, std::move(scannedPages), std::move(documentFile));
    };
    hooks.runManualWarning = [](const std::string& reason) { return RunManualWarning(reason); };
    hooks.runMakeImages = [](forms::PageExportSource& pages) { return RunMakeImagesDialog(pages, nullptr); };
}

void RegisterOfflineArchiveWindow(const ArchiveWindowHooks& hooks, shell::StartupExtensions& startup) {
    startup.runArchiveWindow = [&hooks](CVELMApp& offlineApp) { RunOfflineWindow(offlineApp, hooks); };
}
