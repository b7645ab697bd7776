#pragma once

#include <string>
#include <vector>

class CVELMApp;
class QWidget;
class WindowServices;
struct ArchiveWindowHooks;
struct WindowDialogs;

// Gives the main window the archive subsystem's dialogs: the new-archive dialogs of the five kinds (and
// the blank form), the form-name management behind 32840, the dialogs and viewers of form cells, the
// archive window's Office and PDF viewers and the archive page's disciplinary-record dialog.
void RegisterArchiveDialogs(CVELMApp& app, WindowDialogs& dialogs, ArchiveWindowHooks& hooks);

// The dialog of a new archive of the kind (0 form or blank form, 1 scanned, 2 Excel, 3 Word, 4 PDF); its
// answer (ui::IDOK when the context names the new archive). A new scanned archive's page pictures, in their
// order, come back in scannedPages for the archive window, a new Word, Excel or PDF archive's document in
// documentFile; both are emptied for every other answer.
int RunNewArchiveDialog(int kind, CVELMApp& app, WindowServices& windows, std::vector<std::string>& scannedPages,
                        std::string& documentFile, QWidget* parent = nullptr);

// The disciplinary-record links of the archive page. A new record (only for "admin", else
// "该用户没有新建处分权限！") runs the dialog and, on OK, the archive window; a correction (only for
// "admin", else "该用户没有修改处分权限！") runs the prefilled dialog. Both answer the dialog's button.
int RunNewPenaltyRecord(CVELMApp& app, WindowServices& windows, QWidget* parent = nullptr);
int RunEditPenaltyRecord(const std::string& wid, const std::string& recordText, const std::string& date, CVELMApp& app,
                         WindowServices& windows, QWidget* parent = nullptr);
