// The view's commands that the main window itself brings: new archives, blank forms, the password and
// settings dialogs, statistics, warnings, ordering, and the tree's expand, collapse and root commands.
#include "app/commands/CommandDispatcher.h"
#include "app/dialogs/FailureTeller.h"
#include "app/commands/CommandIds.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupServices.h"
#include "app/shell/WindowServices.h"
#include "app/view/CVELMView.h"
#include "app/work/LongWork.h"
#include "forms/templates/TemplateGenerator.h"
#include "platform/ui/core/MessageBox.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The statistics commands and the page each opens.
constexpr std::pair<int, int> kStatisticsPages[] = {
    {cmd::kStatByRank, 0},         {cmd::kStatByAge, 1},
    {cmd::kStatByEducation, 2},    {cmd::kStatByPoliticalStatus, 3},
    {cmd::kStatByServiceState, 4}, {cmd::kStatByPunishment, 5},
    {cmd::kStatBySubmission, 6},   {cmd::kStatByArchiveKind, 7},
};

// The second number is the kind that OnNewArchive hands to runNewArchiveDialog; OnPrintBlankForm
// asks for kind 0 as well.
constexpr std::pair<int, int> kNewArchiveKinds[] = {
    {cmd::kNewArchive, 0},     {cmd::kNewScanArchive, 1}, {cmd::kNewExcelArchive, 2},
    {cmd::kNewWordArchive, 3}, {cmd::kNewPdfArchive, 4},
};

} // namespace

// Binds a command only where the dialog hook behind it is set, so the hooks must be filled before
// this runs; the handlers then call them without testing again. The lambdas hold a bare this, so
// no handler may run once the view is gone.
void CVELMView::WireCommands(CommandDispatcher& d) {
    const WindowDialogs& ext = m_services.Dialogs();
    // Both hooks are tested together because OnNewArchive and OnPrintBlankForm run the first and
    // then, on OK, the second.
    if (ext.runNewArchiveDialog && ext.runArchiveWindow) {
        for (const auto& [id, kind] : kNewArchiveKinds) {
            // The number is copied into the handler, which is called long after the loop has
            // ended: kNewPdfArchive, for instance, calls OnNewArchive(4).
            d.SetHandler(id, [this, kind = kind] { OnNewArchive(kind); });
        }
        d.SetHandler(cmd::kPrintBlankForm, [this] { OnPrintBlankForm(); });
    }
    if (ext.runChangePassword) {
        d.SetHandler(cmd::kChangePassword, [this] { OnChangePassword(); });
    }
    if (ext.runSystemSettings) {
        d.SetHandler(cmd::kSystemSettings, [this] { OnSystemSettings(); });
    }
    if (ext.runStatistics) {
        for (const auto& [id, page] : kStatisticsPages) {
            d.SetHandler(id, [this, page = page] { OnStatistics(page); });
        }
    }
    if (ext.runRunWarning) {
        d.SetHandler(cmd::kRunWarning, [this] { OnRunWarning(); });
    }
    if (ext.runSortOrder) {
        d.SetHandler(cmd::kSortOrder, [this] { OnSortOrder(); });
    }
    // Hidden: no menu offers it, but its handler stays bound to its id.
    if (m_app.m_pDataAccess != nullptr && m_app.Services() != nullptr) {
        // OnGenerateTemplates dereferences the data access and the services unchecked and relies
        // on the test made here, at binding time.
        d.SetHandler(cmd::kGenerateTemplates, [this] { OnGenerateTemplates(); });
    }
    // These need no dialog hook and are bound in any case; their methods do nothing while the tree
    // panel or the archive panel does not exist.
    d.SetHandler(cmd::kExpandAll, [this] { OnExpandAll(true); });
    d.SetHandler(cmd::kCollapseAll, [this] { OnExpandAll(false); });
    d.SetHandler(cmd::kSelectRoot, [this] { OnSelectRoot(); });
    for (int id : {cmd::kSortArchivesByYear, cmd::kSortArchivesByName, cmd::kSortArchivesByCreated,
                   cmd::kSortArchivesByModified}) {
        d.SetHandler(id, [this, id] { OnSortArchives(id); });
    }
}

void CVELMView::OnGenerateTemplates() {
    // Sixteen templates built, written and stored through the program's own connection: in slices, under
    // the wait window.
    LongWork work("正在生成模板，请稍候...");
    // The generator gets the monitor because its calls, made on this thread, are what let the wait
    // window repaint while the work runs.
    work.InSlices([this](ui::WorkMonitor& monitor) {
        forms::GenerateAllTemplates(*m_app.m_pDataAccess, m_app.Services()->ProgramFolder(), m_app.m_iAppType, nullptr,
                                    nullptr, &monitor);
    });
    // LongWork has already taken its wait window down when the body returned, so a failure message
    // here does not compete with it.
    if (!m_app.LoadTemplateCatalog(true)) {
        TellFailure({CVELMApp::kCatalogueUnread, m_app.DatabaseError()});
    }
}

void CVELMView::ReloadAfterArchive() {
    if (m_pArchiveHost != nullptr) {
        m_pArchiveHost->ReloadForSelection();
    }
}

// The first dialog fills the page list and the document file, and the archive window takes both
// over. A result other than IDOK ends here, with no window opened and no reload.
void CVELMView::OnNewArchive(int kind) {
    std::vector<std::string> scannedPages;
    std::string documentFile;
    if (m_services.Dialogs().runNewArchiveDialog(m_services, kind, scannedPages, documentFile) != ui::IDOK) {
        return;
    }
    m_services.Dialogs().runArchiveWindow(m_services, std::move(scannedPages), std::move(documentFile));
    if (window() != nullptr) {
        window()->setFocus();
    }
    // Nothing here asks whether the window stored an archive, so the list is reloaded either way.
    ReloadAfterArchive();
}

// Runs the same two windows as OnNewArchive, with the application's blank-form flag raised around
// both. The archive list is not reloaded afterwards.
void CVELMView::OnPrintBlankForm() {
    m_app.m_bBlankFormPrint = 1;
    std::vector<std::string> scannedPages;
    std::string documentFile;
    if (m_services.Dialogs().runNewArchiveDialog(m_services, 0, scannedPages, documentFile) == ui::IDOK) {
        m_services.Dialogs().runArchiveWindow(m_services, std::move(scannedPages), std::move(documentFile));
        if (window() != nullptr) {
            window()->setFocus();
        }
    }
    // This stands outside the if so that a cancelled dialog clears the flag too; left at 1, it
    // would still be raised when OnNewArchive next opens the same windows.
    m_app.m_bBlankFormPrint = 0;
}

void CVELMView::OnChangePassword() {
    if (m_services.Dialogs().runChangePassword(m_services) == ui::IDOK) {
        ui::MessageBox("登录密码修改成功！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
}

void CVELMView::OnSystemSettings() {
    if (m_services.Dialogs().runSystemSettings(m_services) == ui::IDOK) {
        ReloadAfterArchive();
    }
}

void CVELMView::OnStatistics(int startPage) {
    m_services.Dialogs().runStatistics(m_services, startPage);
}

void CVELMView::OnRunWarning() {
    m_services.Dialogs().runRunWarning(m_services, 0);
}

void CVELMView::RebuildTree() {
    if (CDlgMenu* tree = m_services.TreePanel()) {
        tree->ReloadTree();
    }
}

void CVELMView::OnSortOrder() {
    // The result is tested as true or false here, not compared with ui::IDOK as for the other
    // dialogs.
    if (m_services.Dialogs().runSortOrder(m_services)) {
        RebuildTree();
    }
}

void CVELMView::OnExpandAll(bool expand) {
    CDlgMenu* tree = m_services.TreePanel();
    if (tree == nullptr) {
        return;
    }
    // The guard has to be a named local: it then lives until the function returns and spans
    // ExpandAll, while a temporary would be gone before the expansion began.
    const SelectionHandlingOff off(tree);
    tree->ExpandAll(nullptr, expand ? 1 : 0);
}

void CVELMView::OnSelectRoot() {
    if (CDlgMenu* tree = m_services.TreePanel()) {
        tree->ClearSelection();
    }
}

// The command id itself is passed on, so the archive panel must know each of the four sort ids
// bound in WireCommands.
void CVELMView::OnSortArchives(int id) {
    if (m_pArchiveHost != nullptr) {
        m_pArchiveHost->OnSortCommand(id);
    }
}
