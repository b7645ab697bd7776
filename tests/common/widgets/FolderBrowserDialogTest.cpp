/*
 * Drives the folder dialog both directly and through CFuncFile::BrowseForFolder, on real folders
 * made for each test. The first test picks a folder in the list and reads the status line; the
 * second answers the modal dialog from a timer. The presenter is shared state: it is installed
 * before browsing and taken out at the end.
 */
#include "common/widgets/FolderBrowserDialog.h"

#include "../QtTestApp.h"
#include "../file/FileTestFolder.h"
#include "common/file/CFuncFile.h"
#include "tests/ScreenTestSupport.h"

#include <QDir>
#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QTimer>

namespace {

class FolderBrowserWindow : public FileTestFolder {
protected:
    void SetUp() override {
        FileTestFolder::SetUp();
        EnsureQtApp();
        std::filesystem::create_directories(P("档案/2013"));
        std::filesystem::create_directories(P("档案/2014"));
    }
};

TEST_F(FolderBrowserWindow, OpensOnTheFolderWithItsStatusLine) {
    FolderBrowserDialog dialog(FolderBrowseRequest{nullptr, "选择安装目录", P("档案"), true});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "选择安装目录");
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), P("档案"));
    EXPECT_EQ(dialog.StatusText(), P("档案"));
    dialog.resize(640, 400);
    dialog.show();
    // As a click on the folder in the list does.
    auto* list = dialog.findChild<QAbstractItemView*>("listView");
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(list != nullptr && model != nullptr);
    list->setCurrentIndex(model->index(QString::fromStdString(P("档案/2014"))));
    // Pending events are handled before the picture is taken and the status text is read.
    QCoreApplication::processEvents();
    QDir().mkpath(VELM_SCREENS_DIR);
    SaveImage(dialog.grab().toImage(), "folder_browser");
    EXPECT_NE(dialog.StatusText().find("2014"), std::string::npos) << dialog.StatusText();
}

TEST_F(FolderBrowserWindow, PresenterAnswersTheChosenFolderOrNothing) {
    InstallFolderBrowserPresenter();
    // Queued before the call, because BrowseForFolder returns only once its modal dialog has
    // ended; the timer fires inside that dialog's event loop.
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(P("档案/2013")));
        // Invoked by name because QFileDialog declares accept as protected.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string path = P("档案");
    EXPECT_TRUE(CFuncFile::BrowseForFolder(path, nullptr, "选择安装目录"));
    EXPECT_EQ(path, P("档案/2013"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(CFuncFile::BrowseForFolder(path, nullptr, "选择安装目录"));
    // Closing the dialog keeps the path from the first choice.
    EXPECT_EQ(path, P("档案/2013"));
    SetFolderBrowserPresenter(nullptr);
}

} // namespace
