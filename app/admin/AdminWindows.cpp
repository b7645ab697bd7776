/*
 * Ties administration commands to modal dialogs and offers three more dialogs as direct calls. A
 * handler builds its dialog anew whenever its command runs, so nothing typed earlier carries over.
 * The handlers keep references to app and, for some, windows, so both must live as long as the
 * handlers can be called.
 */
#include "app/admin/AdminWindows.h"

#include "app/admin/CDlgChangePassword.h"
#include "app/admin/CDlgDataFile.h"
#include "app/admin/CDlgImportReport.h"
#include "app/admin/CDlgReportExport.h"
#include "app/admin/CDlgReportRight.h"
#include "app/admin/CDlgSystemSettings.h"
#include "app/admin/CDlgUserManage.h"
#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/shell/CVELMApp.h"

namespace admin {
namespace {

// Fits dialogs constructed from the application and a parent; restore and import take the window
// services instead and are built by hand below.
template <class Dialog>
int Run(CVELMApp& app, QWidget* parent = nullptr) {
    Dialog dialog(app, parent);
    return dialog.DoModal();
}

} // namespace

void WireAdminCommands(CVELMApp& app, CommandDispatcher& d, WindowServices& windows) {
    // The mode is read once, while wiring; changing it later neither adds nor removes these
    // handlers.
    if (app.m_bSocketMode == 0) {
        d.SetHandler(cmd::kDataBackup, [&app] { Run<CDlgBackup>(app); });
        d.SetHandler(cmd::kDataRestore, [&app, &windows] {
            CDlgRestore dialog(app, windows);
            dialog.DoModal();
        });
        d.SetHandler(cmd::kReportData, [&app] { Run<CDlgReportExport>(app); });
        d.SetHandler(cmd::kImportReportData, [&app, &windows] {
            CDlgImportReport dialog(app, windows);
            dialog.DoModal();
        });
    }
    d.SetHandler(cmd::kUserManage, [&app] { Run<CDlgUserManage>(app); });
    d.SetHandler(cmd::kReportRights, [&app] { Run<CDlgReportRight>(app); });
}

int RunChangePassword(CVELMApp& app) {
    return Run<CDlgChangePassword>(app);
}

int RunSystemSettings(CVELMApp& app) {
    return Run<CDlgSystemSettings>(app);
}

int RunArchiveRemark(CVELMApp& app, QWidget* parent) {
    return Run<CDlgArchiveRemark>(app, parent);
}

} // namespace admin
