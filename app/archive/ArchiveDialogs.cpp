/*
 * Opens the dialogs that create archives and penalty records, and plugs them into the tables
 * through which the windows call them. The Run functions build a dialog on the stack, run it
 * modally and copy its results out before it is destroyed. RegisterArchiveDialogs fills the tables
 * with lambdas that hold the application by reference, so the application must outlive them.
 * Results travel as a list of scanned pages and the path of a document, and count only when the
 * answer is OK.
 */
#include "app/archive/ArchiveDialogs.h"

#include "app/archive/CDlgMakeOffline.h"
#include "app/archive/create/CDlgArchiveFormat.h"
#include "app/archive/create/CDlgCFQK.h"
#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/CDlgNewArchive.h"
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/archive/viewers/ArchiveCellDialogs.h"
#include "app/archive/viewers/ArchiveWindowViewer.h"
#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "archive/newarchive/PenaltyRecord.h"
#include "archive/page/ArchiveRows.h"
#include "forms/hooks/FormServices.h"
#include "platform/ui/core/MessageBox.h"

namespace {

// An exact comparison: "Admin" or "admin " does not match.
bool IsAdmin(const CVELMApp& app) {
    return app.m_strLoginUser == "admin";
}

// Runs a file archive's dialog; on OK its document comes back in documentFile.
int HandBackDocument(CDlgNewFileArchive& dialog, std::string& documentFile) {
    const int answer = dialog.DoModal();
    if (answer == ui::IDOK) {
        documentFile = dialog.DocumentFile();
    }
    return answer;
}

} // namespace

int RunNewArchiveDialog(int kind, CVELMApp& app, WindowServices& windows, std::vector<std::string>& scannedPages,
                        std::string& documentFile, QWidget* parent) {
    // Cleared before the kind is looked at, so after a cancel or an unknown kind the caller finds
    // both empty and not the results of an earlier run. The form archive fills neither, even on
    // OK.
    scannedPages.clear();
    documentFile.clear();
    switch (kind) {
    case kArchiveForm: {
        CDlgNewArchive dialog(parent, app, windows);
        return dialog.DoModal();
    }
    case kArchiveScan: {
        CDlgLRDR2 dialog(parent, app, windows);
        const int answer = dialog.DoModal();
        // Pages are taken on OK alone; a cancelled scan leaves the list empty.
        if (answer == ui::IDOK) {
            scannedPages = dialog.Pages();
        }
        return answer;
    }
    case kArchiveExcel: {
        CDlgNewXlsArchive dialog(parent, app, windows);
        return HandBackDocument(dialog, documentFile);
    }
    case kArchiveWord: {
        CDlgNewDocArchive dialog(parent, app, windows);
        return HandBackDocument(dialog, documentFile);
    }
    case kArchivePdf: {
        CDlgNewPdfArchive dialog(parent, app, windows);
        return HandBackDocument(dialog, documentFile);
    }
    default:
        return ui::IDCANCEL;
    }
}

int RunNewPenaltyRecord(CVELMApp& app, WindowServices& windows, QWidget* parent) {
    // Tested before the dialog is built, so a refused user gets the message and the same answer as
    // after a cancel.
    if (!IsAdmin(app)) {
        ui::MessageBox("该用户没有新建处分权限！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return ui::IDCANCEL;
    }
    CDlgCFQK dialog({}, parent, app, windows);
    const int answer = dialog.DoModal();
    // The hook may be empty; the record dialog then still answers OK, but no archive window opens.
    if (answer == ui::IDOK && windows.Dialogs().runArchiveWindow) {
        windows.Dialogs().runArchiveWindow(windows, dialog.Pages(), dialog.DocumentFile());
    }
    return answer;
}

int RunEditPenaltyRecord(const std::string& wid, const std::string& recordText, const std::string& date, CVELMApp& app,
                         WindowServices& windows, QWidget* parent) {
    if (!IsAdmin(app)) {
        ui::MessageBox("该用户没有修改处分权限！", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return ui::IDCANCEL;
    }
    const newarchive::PenaltyRecord record = newarchive::ParseRecordText(recordText);
    CDlgCFQK dialog(wid, parent, app, windows);
    // The date passed in wins over the one parsed from the text: with "2020-01-02" given,
    // record.date is ignored; with "" it is used. The fields are set before DoModal so that the
    // dialog opens with them.
    dialog.m_strDate = date.empty() ? record.date : date;
    dialog.m_strSanction = record.sanction;
    dialog.m_strReason = record.reason;
    dialog.m_strAuthority = record.authority;
    dialog.m_strNumber = record.number;
    return dialog.DoModal();
}

void RegisterArchiveDialogs(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks) {
    dialogs.runNewArchiveDialog = [&app](WindowServices& windows, int kind, std::vector<std::string>& scannedPages,
                                         std::string& documentFile) {
        return RunNewArchiveDialog(kind, app, windows, scannedPages, documentFile);
    };
    // Appended to the list, while the other entries are assigned: a second registration would
    // replace those but add this wiring again.
    dialogs.wireCommands.push_back([&app](CommandDispatcher& d, WindowServices&) {
        d.SetHandler(cmd::kTableNames, [&app] {
            CDlgArchiveFormat dialog(nullptr, app);
            dialog.DoModal();
        });
    });
    hooks.createViewer = &CreateArchiveWindowViewer;
    hooks.runMakeOffline = [&app](WindowServices& windows) { return RunMakeOffline(app, windows); };
    // Hands the results to the caller instead of opening the archive window as RunNewPenaltyRecord
    // does. Both outputs are overwritten in either case, so a cancel empties them.
    dialogs.runNewPenalty = [&app](WindowServices& windows, std::vector<std::string>& scannedPages,
                                   std::string& documentFile) {
        CDlgCFQK dialog({}, nullptr, app, windows);
        const bool stored = dialog.DoModal() == ui::IDOK;
        scannedPages = stored ? dialog.Pages() : std::vector<std::string>{};
        documentFile = stored ? dialog.DocumentFile() : std::string();
        return stored;
    };
    // The row already holds separate fields, so no record text is parsed here, and its date is
    // used even when empty.
    dialogs.runEditPenalty = [&app](WindowServices& windows, const archive::PenaltyRow& row) {
        CDlgCFQK dialog(row.strWID, nullptr, app, windows);
        dialog.m_strDate = row.strTime;
        dialog.m_strSanction = row.strSanction;
        dialog.m_strReason = row.strReason;
        dialog.m_strAuthority = row.strAuthority;
        dialog.m_strNumber = row.strDocNo;
        return dialog.DoModal() == ui::IDOK;
    };
    // The application owns this object; registering again destroys the earlier one.
    app.m_pCellDialogs = std::make_unique<ArchiveCellDialogs>(app);
}
