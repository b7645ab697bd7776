/*
 * Drives the setup wizard through its three pages inside its own modal loop and checks what it
 * shows, stores and leaves on disk. SetUp builds a payload program, a settings file and install
 * folders in a temporary folder, so a test starts from nothing stored. Run then opens the wizard
 * and hands it to the test's script, which clicks buttons and reads the pages while the dialog is
 * open. Questions are answered from a queue, so an answer has to be queued before the click that
 * asks. What has to outlast the wizard, such as files, settings and shown messages, is checked
 * after Run returns.
 */
#include "../core/SetupTestSupport.h"
#include "common/file/FolderBrowser.h"
#include "forms/schema/EmptyDatabase.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/SetupResources.h"
#include "setup/CSetupPayload.h"
#include "setup/PayloadResources.h"
#include "setup/SettingsFileWriter.h"
#include "setup/SetupSettings.h"
#include "setup/wizard/CSetupDlg.h"
#include "setup/wizard/WizardTemplates.h"
#include "tests/ScreenTestSupport.h"
#include "tests/app/StallCheck.h"

#include <QAbstractButton>
#include <QTreeWidgetItem>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace setuptest;

namespace {

// The application object is made once per process and not deleted here, so later tests find it
// through instance(). argc and argv are static because QApplication keeps referring to them for
// its whole life. The resource module is set on each call, outside the condition, so it is also
// set when the application already exists.
void EnsureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_setup_wizard";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        gdi::FontMap::Install();
    }
    gdi::ResourceModule::SetCurrent(&resources::SetupResources());
}

// The wizard over a small payload, with the test's own settings and folders.
class SetupWizard : public testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // The folder has to exist before the locations below are formed from it. They all lie
        // under it, so an installation writes there and not in the user's own home.
        m_temp = std::make_unique<TempFolder>();
        where.defaultFolder = *m_temp / "home/VELM";
        where.desktopFolder = *m_temp / "home/Desktop";
        where.applicationsFolder = *m_temp / "data/applications";
        where.mimeFolder = *m_temp / "data/mime";
        where.mimeAppsList = *m_temp / "config/mimeapps.list";
        std::string error;
        // The database is made as a file first because entry 172 below takes its bytes from that
        // file.
        EXPECT_TRUE(schema::CreateEmptyDatabase(*m_temp / "empty.db", "x", error)) << error;
        const std::vector<std::pair<std::string, std::string>> entries = {
            {"171", "#!/bin/sh\n"},
            {"143", "library"},
            {"169", "data service"},
            {"174", "updater"},
            {"153", "scan helper"},
            {"128", "png"},
            {"151", setup::kSettingsStub},
            {"172", ReadAll(*m_temp / "empty.db")},
            {"188", MakeArchive({{"Drapnel.so", "artwork"}})},
            {"202", MakeArchive({{"Tmp\\领导干部廉政档案正卷.tmp", "volume"}})},
        };
        WriteSetupProgram(*m_temp / "Setup", "program", MakeArchive(entries));
        // A fatal failure in SetUp makes gtest skip the test body. That matters here: settings is
        // still null at this point, and Run dereferences it.
        ASSERT_EQ(payload.Open(*m_temp / "Setup"), CSetupPayload::OpenResult::Opened);
        settings = std::make_unique<setup::SetupSettings>(*m_temp / "config/VELM/VELM.conf");
    }

    // Runs the wizard modally with the script.
    void Run(const std::function<void(CSetupDlg&)>& script) {
        // The script is queued before DoModal, which returns only when the wizard has ended. A new
        // wizard is built in each call over the same settings object, so a second Run shows what a
        // wizard reads back from stored values.
        ui::DialogSeam seam;
        // The cast is to a reference, so a script handed some other dialog throws std::bad_cast
        // instead of working on a wrong object.
        seam.QueueScript([&](ui::Dialog& dialog) { script(dynamic_cast<CSetupDlg&>(dialog)); });
        CSetupDlg wizard(payload, *settings, where);
        wizard.DoModal();
    }

    // Declared first and therefore destroyed last: the payload and the settings, which were opened
    // on files in this folder, go before it.
    std::unique_ptr<TempFolder> m_temp;
    setup::InstallLocations where;
    CSetupPayload payload;
    std::unique_ptr<setup::SetupSettings> settings;
    // Lives as long as the test, so the messages shown during Run can still be read after the
    // wizard is gone.
    ui::MessageBoxSeam messages;
};

// isVisible is true only when the parent windows are shown as well, so these checks mean something
// only while the wizard is open.
bool Visible(const QWidget& widget) {
    return widget.isVisible();
}

} // namespace

// Goes forward, back and forward again, so the button texts and the visible page are checked in
// both directions before anything is installed.
TEST_F(SetupWizard, PagesGoForwardAndBackAndInstall) {
    const std::string folder = *m_temp / "Installed";
    Run([&](CSetupDlg& wizard) {
        EXPECT_EQ(wizard.GetWindowText(), "VELM 安装程序");
        EXPECT_TRUE(wizard.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(wizard.Page(), 1);
        EXPECT_TRUE(Visible(*wizard.m_dlgEdition));
        EXPECT_FALSE(Visible(wizard.m_btnBack));
        EXPECT_EQ(wizard.m_dlgEdition->m_list.GetItemCount(), 25);
        EXPECT_EQ(wizard.m_dlgEdition->m_list.GetCellText(3, 3), "V4.7.1");
        SaveImage(wizard.grab().toImage(), "setup/page1-edition");

        // Row 1 is chosen instead of the first row, so the value 1 read from kSelect at the end
        // has to come from this selection; the fallback passed there is -1.
        wizard.m_dlgEdition->m_list.setCurrentIndex(wizard.m_dlgEdition->m_list.RowIndex(1));
        wizard.m_btnNext.click();
        EXPECT_EQ(wizard.Page(), 2);
        EXPECT_FALSE(Visible(*wizard.m_dlgEdition));
        EXPECT_TRUE(Visible(*wizard.m_dlgInstallPath));
        EXPECT_TRUE(Visible(wizard.m_btnBack));
        EXPECT_EQ(wizard.m_btnNext.text(), QStringLiteral("安装"));
        EXPECT_EQ(wizard.m_dlgInstallPath->GetDlgItemText(IDC_FILE_PATH), where.defaultFolder);
        // The page itself was just found visible, so a false here means that this control is
        // hidden, not merely its parent.
        EXPECT_FALSE(wizard.m_dlgInstallPath->GetDlgItem(IDC_VELM_SERVER)->isVisible());
        SaveImage(wizard.grab().toImage(), "setup/page2-folder");

        wizard.m_btnBack.click();
        EXPECT_EQ(wizard.Page(), 1);
        EXPECT_FALSE(Visible(wizard.m_btnBack));
        EXPECT_EQ(wizard.m_btnNext.text(), QStringLiteral("下一步"));

        wizard.m_btnNext.click();
        wizard.m_dlgInstallPath->SetDlgItemText(IDC_FILE_PATH, folder);
        // The click below asks the question and comes back only after the installation is over,
        // which is why the outcome can be read on the very next line.
        messages.QueueAnswer(ui::IDYES);
        wizard.m_btnNext.click();
        EXPECT_EQ(wizard.LastOutcome(), setup::InstallOutcome::Finished);
        EXPECT_EQ(wizard.Page(), 3);
        EXPECT_TRUE(Visible(*wizard.m_dlgSetupFinish));
        EXPECT_FALSE(Visible(wizard.m_btnNext));
        EXPECT_FALSE(Visible(wizard.m_btnBack));
        EXPECT_TRUE(Visible(wizard.m_btnExit));
        SaveImage(wizard.grab().toImage(), "setup/page3-finish");
        wizard.m_btnExit.click();
    });
    // Guards front(), which is undefined on an empty list. The question comes first because it is
    // asked before the installation starts.
    ASSERT_FALSE(messages.Shown().empty());
    EXPECT_EQ(messages.Shown().front().text, "确认您是属于 青原市纪委监委 的用户吗？");
    EXPECT_TRUE(fs::exists(folder + "/VELM"));
    EXPECT_EQ(settings->GetInt(setup::kSelect, -1), 1);
}

TEST_F(SetupWizard, NoToTheQuestionStaysOnTheFolderPage) {
    Run([&](CSetupDlg& wizard) {
        wizard.m_btnNext.click();
        messages.QueueAnswer(ui::IDNO);
        wizard.m_btnNext.click();
        EXPECT_EQ(wizard.Page(), 2);
        EXPECT_TRUE(Visible(*wizard.m_dlgInstallPath));
        EXPECT_EQ(wizard.m_btnNext.text(), QStringLiteral("安装"));
        // The override cursor belongs to the whole application, not to the wizard, so one left
        // behind after the refusal would stay over every window.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        wizard.EndDialog(IDC_EXIT);
    });
    // The script left the folder field alone, so the default folder is the one an installation
    // would have created.
    EXPECT_FALSE(fs::exists(where.defaultFolder));
}

TEST_F(SetupWizard, AStoredEditionBeyondTheTableSelectsTheFirstRow) {
    // The table has 25 rows, numbered 0 to 24. A stored 30 has no row and falls back to 0, while
    // 24, tried below, is the last value that is still accepted.
    settings->SetInt(setup::kSelect, 30);
    Run([](CSetupDlg& wizard) {
        EXPECT_EQ(wizard.m_dlgEdition->m_list.GetFirstSelectedRow(), 0);
        EXPECT_EQ(wizard.m_dlgEdition->GetSelectedEdition(), 0);
        wizard.EndDialog(IDC_EXIT);
    });
    // Changing the value between two runs is enough, because the second wizard is a new object
    // that reads the settings again.
    settings->SetInt(setup::kSelect, 24);
    Run([](CSetupDlg& wizard) {
        EXPECT_EQ(wizard.m_dlgEdition->GetSelectedEdition(), 24);
        EXPECT_EQ(wizard.m_dlgEdition->GetSelectedEditionName(), "玉泉市交通系统纪委");
        wizard.EndDialog(IDC_EXIT);
    });
}

TEST_F(SetupWizard, BrowseEndsTheFolderWithASlashAndTheLastFolderComesBack) {
    // Stored without a closing slash and expected back the same way: the slash is added when a
    // folder is chosen by browsing, not when the stored one is loaded.
    settings->SetString(setup::kFilePath, "/srv/velm 安装");
    settings->SetInt(setup::kOutlineWJ, 1);
    Run([](CSetupDlg& wizard) {
        wizard.m_btnNext.click();
        CDlgInstallPath& page = *wizard.m_dlgInstallPath;
        EXPECT_EQ(page.GetDlgItemText(IDC_FILE_PATH), "/srv/velm 安装");
        EXPECT_TRUE(page.GetDlgItemAs<QAbstractButton>(IDC_OUTLINE_WJ)->isChecked());
        // One answer is queued for two clicks. The second click finds the queue empty, which
        // counts as a cancelled dialog.
        FolderBrowserSeam browser;
        browser.QueueAnswer(std::string("/opt/领导干部"));
        page.m_btnBrowse.click();
        EXPECT_EQ(page.GetDlgItemText(IDC_FILE_PATH), "/opt/领导干部/");
        ASSERT_EQ(browser.Requests().size(), 1u);
        EXPECT_EQ(browser.Requests().front().title, "选择安装目录");
        // The folder dialog opens at the folder that stood in the field, not at the default one.
        EXPECT_EQ(browser.Requests().front().initialFolder, "/srv/velm 安装");
        page.m_btnBrowse.click(); // cancelled: the folder stays
        EXPECT_EQ(page.GetDlgItemText(IDC_FILE_PATH), "/opt/领导干部/");
        wizard.EndDialog(IDC_EXIT);
    });
}

TEST_F(SetupWizard, TheStripIsRedUpToTheStepsDoneAndErasedAtTheEnd) {
    Run([](CSetupDlg& wizard) {
        const gdi::Rect strip = wizard.ProgressRect();
        ASSERT_GT(strip.Width(), 100);
        ASSERT_GT(strip.Height(), 0);
        const int y = strip.top + strip.Height() / 2;
        // The samples lie at 25% and 75% of the width. With 11 of 22 steps done the red ends at
        // 50%, so rounding at the edge cannot change either result.
        const QPoint quarter(strip.left + strip.Width() / 4, y);
        const QPoint threeQuarters(strip.left + strip.Width() * 3 / 4, y);
        // Each step paints the strip at once, not when events run again.
        struct PaintCounter : QObject {
            int paints = 0;
            // Returning false lets the event go on to the wizard, so counting a paint does not
            // prevent it.
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        // Paints still pending from opening the window are handled before the filter is installed;
        // otherwise they would be counted as steps.
        QApplication::processEvents();
        wizard.installEventFilter(&counter);
        wizard.SetProgressTotal(22);
        for (int i = 0; i < 11; ++i) {
            wizard.StepProgress();
        }
        // Removed before grab(), which paints the wizard too and would raise the count.
        wizard.removeEventFilter(&counter);
        EXPECT_GE(counter.paints, 11) << "every step paints the strip at once";
        QImage image = wizard.grab().toImage();
        // qRgb gives an opaque colour, so the alpha bits of the pixel are forced to 0xFF and only
        // red, green and blue are compared.
        EXPECT_EQ(image.pixel(quarter) | 0xFF000000u, qRgb(255, 0, 0));
        EXPECT_NE(image.pixel(threeQuarters) | 0xFF000000u, qRgb(255, 0, 0));
        SaveImage(image, "setup/progress-half");
        // A total of 0 erases the strip, and the step taken after it must not bring any red back.
        wizard.SetProgressTotal(0);
        wizard.StepProgress();
        image = wizard.grab().toImage();
        EXPECT_NE(image.pixel(quarter) | 0xFF000000u, qRgb(255, 0, 0));
        wizard.EndDialog(IDC_EXIT);
    });
}

// The installation runs off the window thread: a step that takes seconds (a busy disk, a large database to
// upgrade) leaves the window painting, and neither Esc nor the buttons take the window from under it.
TEST_F(SetupWizard, ASlowInstallationKeepsTheWindowAliveAndOpen) {
    const std::string folder = *m_temp / "Installed";
    // Starts as true so that the check after Run fails if the timer below never fires.
    bool exitOffered = true;
    Run([&](CSetupDlg& wizard) {
        wizard.m_prepareInstaller = [](setup::CInstaller& installer) {
            // Wraps the real settings writer with a sleep of 1500 ms. The installation still does
            // all its work, which is why VELM.ini is expected at the end.
            installer.m_writeSettingsFile = [](const std::string& path, int edition, std::string& error) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                return setup::WriteInstalledSettings(path, edition, error);
            };
        };
        wizard.m_btnNext.click();
        wizard.m_dlgInstallPath->SetDlgItemText(IDC_FILE_PATH, folder);
        messages.QueueAnswer(ui::IDYES);
        // 700 ms falls inside the 1500 ms sleep, so this runs only if the window handles events
        // during the installation. The close() has to be refused: the wizard is still expected to
        // be visible on page 3 afterwards.
        QTimer::singleShot(std::chrono::milliseconds(700), &wizard, [&wizard, &exitOffered] {
            exitOffered = wizard.m_btnExit.isEnabled();
            wizard.close();
        });
        // Created after the preparation and just before the click, so that it watches the
        // installation alone.
        apptest::StallCheck stalls;
        wizard.m_btnNext.click();
        EXPECT_TRUE(stalls.NoStall());
        EXPECT_EQ(wizard.LastOutcome(), setup::InstallOutcome::Finished);
        EXPECT_EQ(wizard.Page(), 3);
        EXPECT_TRUE(wizard.isVisible());
        wizard.m_btnExit.click();
    });
    EXPECT_FALSE(exitOffered);
    EXPECT_TRUE(fs::exists(folder + "/VELM.ini"));
}

// An installation that fails at a step ends with that step's message and never reaches the page that
// says VELM was installed.
TEST_F(SetupWizard, AFailedInstallationNeverShowsTheFinishPage) {
    // A folder cannot be created below a plain file, whoever runs the test. This makes the
    // installation fail without relying on permissions, which do not stop root.
    WriteAll(*m_temp / "plain", "a file, not a folder");
    const std::string folder = *m_temp / "plain/VELM";
    // Starts as true, so the check fails if the script does not get as far as reading the page.
    bool finishShown = true;
    Run([&](CSetupDlg& wizard) {
        wizard.m_btnNext.click();
        wizard.m_dlgInstallPath->SetDlgItemText(IDC_FILE_PATH, folder);
        messages.QueueAnswer(ui::IDYES);
        wizard.m_btnNext.click();
        EXPECT_NE(wizard.LastOutcome(), setup::InstallOutcome::Finished);
        finishShown = Visible(*wizard.m_dlgSetupFinish);
        // Either ending is accepted: the wizard may have closed after the failure or still be
        // waiting for the exit button.
        if (wizard.isVisible()) {
            wizard.m_btnExit.click();
        }
    });
    EXPECT_FALSE(finishShown);
    ASSERT_FALSE(messages.Shown().empty());
    // rfind with position 0 compares only the start of the text, so whatever follows the folder
    // name, such as a system error, is left open.
    EXPECT_EQ(messages.Last().text.rfind("无法创建安装文件夹“" + folder + "”", 0), 0u) << messages.Last().text;
    EXPECT_FALSE(fs::exists(folder));
}
