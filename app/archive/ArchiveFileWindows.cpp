/*
 * Runs the batch import modally, handing over mode and paths before DoModal, whose initialisation
 * analyses them.
 */
#include "app/archive/ArchiveFileWindows.h"

#include "app/archive/CDlgAutoImport.h"

void RunAutoImport(CVELMApp& app, WindowServices& windows, bool folderMode, const std::vector<std::string>& paths) {
    CDlgAutoImport dialog(app, windows);
    dialog.m_bFolderMode = folderMode;
    dialog.AddDroppedPaths(paths);
    dialog.DoModal();
}
