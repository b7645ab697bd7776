// What the program's start-up services prepare of the desktop: Qt's own dialogs in Chinese and the folder
// browser behind "浏览...".
#include "ShellTestSupport.h"
#include "tests/app/WindowServicesDouble.h"

#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/NewArchiveTemplates.h"
#include "app/DesktopStartupServices.h"
#include "common/file/FolderBrowser.h"
#include "platform/ui/DialogSeam.h"

#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// PrepareDesktop changes state of the whole process, which outlives a single test. This fixture
// takes it back after each one.
class DesktopDialogs : public ShellTest {
protected:
    void TearDown() override {
        SetFolderBrowserPresenter(nullptr);
        // PrepareDesktop leaves its translators as direct children of qApp. Deleting a QTranslator
        // also uninstalls it, so the next test starts in English again. findChildren returns its
        // own list, which the deletions do not disturb.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            delete translator;
        }
        ShellTest::TearDown();
    }
};

TEST_F(DesktopDialogs, QtsOwnDialogsSpeakChinese) {
    const QString english = QStringLiteral("Print to File (PDF)");
    // The starting point has to be English, or the EXPECT_NE checks below would prove nothing. A
    // translator left over from another test would fail here.
    ASSERT_EQ(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"), english);
    ASSERT_FALSE(QLibraryInfo::path(QLibraryInfo::TranslationsPath).isEmpty());
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
        << "the package qt6-translations-l10n is missing";
    // What the program's start does before its first window.
    shell::DesktopStartupServices services({}, {});
    services.PrepareDesktop();
    EXPECT_NE(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"), english);
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(DesktopDialogs, BrowseOfTheScannedArchiveOpensTheFolderBrowser) {
    std::filesystem::create_directories(P("pages"));
    QImage page(8, 8, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(QString::fromStdString(P("pages/1.jpg"))));
    shell::DesktopStartupServices services({}, {});
    services.PrepareDesktop();

    // The user picks the folder in the browser that the button opens.
    std::string browserTitle;
    // The click on the button does not return while the browser is modal, so the user's part is
    // played by a timer that fires inside the browser's own event loop.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A tick may come before the browser is up; the next one tries again.
        if (browser == nullptr) {
            return;
        }
        // Stopped before accepting, so that no further tick acts on the same browser.
        user.stop();
        browserTitle = browser->windowTitle().toStdString();
        browser->setDirectory(QString::fromStdString(P("pages")));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(browser, "accept");
    });
    ui::DialogSeam seam;
    std::string shownPath;
    int pages = 0;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
        user.start();
        QTest::mouseClick(dialog.GetDlgItem(IDC_BROWSE), Qt::LeftButton);
        // Waits for the path to appear, at most 400 rounds of 25 ms, which is 10 seconds, while
        // events go on being handled.
        for (int i = 0; i < 400 && dialog.GetDlgItemText(IDC_FILE_PATH).empty(); ++i) {
            QTest::qWait(25);
        }
        shownPath = dialog.GetDlgItemText(IDC_FILE_PATH);
        // Read inside the script, while the dialog and its list are still open.
        pages = d.m_listPages.GetItemCount();
        dialog.EndDialog(ui::IDCANCEL);
    });
    WindowServicesDouble windows;
    CDlgLRDR2 dialog(nullptr, *m_app, windows);
    dialog.DoModal();
    EXPECT_EQ(browserTitle, "浏览廉政纸质扫描成果(JPG格式)文件夹");
    // The dialog adds the closing slash; the folder was picked without one.
    EXPECT_EQ(shownPath, P("pages") + "/");
    EXPECT_EQ(pages, 1);
}

} // namespace
