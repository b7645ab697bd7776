#include "app/archive/ArchiveFileWindows.h"

#include "app/archive/CDlgAutoImport.h"

void RunAutoImport(CVELMApp& app, bool folderMode, const std::vector<std::string>& paths) {
    CDlgAutoImport dialog(app);
    dialog.m_bFolderMode = folderMode;
    dialog.AddDroppedPaths(paths);
    dialog.DoModal();
}
