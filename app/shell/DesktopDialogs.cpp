/*
 * Loads Qt's translation catalogue into the running application and sets up the shared dialogs; a
 * failed translation does not stop the later steps, since its result is ignored.
 */
#include "app/shell/DesktopDialogs.h"

#include "common/widgets/FolderBrowserDialog.h"
#include "platform/ui/FileDialog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace shell {

QTranslator* LoadQtChineseTexts() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    // The program speaks Chinese whatever the desktop's language is.
    auto* translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // The application would own the unused translator until exit, so it is freed here.
        delete translator;
        return nullptr;
    }
    return translator;
}

void PrepareDesktopDialogs() {
    LoadQtChineseTexts();
    ui::KeepToolkitStateOffDisk();
    InstallFolderBrowserPresenter();
}

} // namespace shell
