/*
 * Covers printing from the form view and the page margin dialog, on a view filled with six
 * one-table pages. A script queued before DoModal plays the user while the dialog runs. Printing
 * asks a replaceable chooser for the printer; most tests install one that writes a PDF into the
 * temporary folder, and with an empty chooser Qt's own print dialog appears. The outcome is read
 * from the recorded message boxes, the files on disk and the settings store.
 */
#include "FormViewTestSupport.h"

#include "../shell/ShellTestSupport.h"
#include "app/forms/CDlgPageMargin.h"
#include "app/forms/CDlgPrintSelect.h"
#include "app/forms/FormDialogTemplates.h"
#include "app/forms/PrinterChoice.h"

#include "forms/view/PageOrder.h"
#include "platform/sys/files/FileWriteSeam.h"
#include "platform/ui/FileDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <poppler/qt6/poppler-qt6.h>

namespace {

using namespace formviewtest;

class PrintDialogs : public FormViewTest {
protected:
    void SetUp() override {
        // The base comes first because it creates the view that the pages go into.
        FormViewTest::SetUp();
        m_services = std::make_unique<FakeStartupServices>(m_dir.File("program"), m_dir.File("settings.ini"),
                                                           m_dir.File("temp"));
        m_app.SetServices(m_services.get());
        for (int i = 0; i < 6; ++i) {
            // One row with a caption and one cell of kind 1; the prefix keeps the cell ids apart,
            // such as p0-1-2 and p1-1-2.
            m_view->Pages().push_back(TablePage({{1}}, "p" + std::to_string(i)));
        }
        // The pages went straight into the view's list, so the layout has to be worked out
        // afterwards.
        m_view->RecalcLayout();
    }
    void TearDown() override {
        // The application holds a bare pointer to the services. They belong to this class and are
        // destroyed before the application in the base, so the pointer is taken back first.
        m_app.SetServices(nullptr);
        FormViewTest::TearDown();
    }
    static void Check(ui::Dialog& dialog, int id, bool on) { dialog.GetDlgItemAs<QAbstractButton>(id)->setChecked(on); }
    static bool Checked(ui::Dialog& dialog, int id) { return dialog.GetDlgItemAs<QAbstractButton>(id)->isChecked(); }
    // Prints through a chooser that prints into a PDF file, counting the runs.
    void PrintIntoFile() {
        // The chooser sets up the printer in place of a dialog, and true lets the print go on. It
        // captures the fixture, so a test that installs it puts an empty one back before it ends.
        SetPrinterChooser([this](QPrinter& printer) {
            ++m_printRuns;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(m_dir.File("print.pdf")));
            return true;
        });
    }

    std::unique_ptr<FakeStartupServices> m_services;
    int m_printRuns = 0;
};

TEST_F(PrintDialogs, ThePrintSelectionChoosesPagesAndRefusesAnEmptyChoice) {
    PrintIntoFile();
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& select = dynamic_cast<CDlgPrintSelect&>(dialog);
        ui::ListCtrl& list = select.m_listPages;
        EXPECT_EQ(dialog.GetWindowText(), "");
        ASSERT_EQ(list.GetItemCount(), 6);
        // Rows count from 0 and the page numbers shown from 1: row 1 is page 2.
        EXPECT_EQ(list.GetItemText(1, 0), "2");
        EXPECT_EQ(list.GetItemText(1, 1), "第 2 页");
        EXPECT_EQ(list.GetColumnHeading(2), "档案表");
        // All pages at first: the duplex box on, the page list off.
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_ALL));
        EXPECT_TRUE(dialog.GetDlgItem(IDC_PRINT_DUPLEX)->isEnabled());
        EXPECT_FALSE(list.isEnabled());
        dialog.GetDlgItemAs<QAbstractButton>(IDC_PRINT_CHOSEN)->click();
        EXPECT_FALSE(dialog.GetDlgItem(IDC_PRINT_DUPLEX)->isEnabled());
        EXPECT_TRUE(list.isEnabled());
        EXPECT_TRUE(dialog.GetDlgItem(IDC_PRINT_RANGE)->isEnabled());

        // Rows 2 and 5 checked: "连续选中" checks 2 to 5.
        list.SetCheck(1, true);
        list.SetCheck(4, true);
        dialog.OnCommand(IDC_PRINT_RANGE);
        EXPECT_EQ(select.CheckedRows(), (std::vector<int>{1, 2, 3, 4}));
        // Of the six rows, 1 to 4 were checked, so 0 and 5 remain.
        dialog.OnCommand(IDC_PRINT_INVERT);
        EXPECT_EQ(select.CheckedRows(), (std::vector<int>{0, 5}));
        // The same command works both ways: with two of six rows checked it checks them all, and
        // with all checked it clears them.
        dialog.OnCommand(IDC_PRINT_CHECK_ALL);
        EXPECT_EQ(select.CheckedRows().size(), 6u);
        dialog.OnCommand(IDC_PRINT_CHECK_ALL);
        EXPECT_TRUE(select.CheckedRows().empty());
        SaveScreen(dialog, "forms/print-select");

        dialog.OnCommand(IDC_PRINT);
        EXPECT_EQ(m_messages.Last().text, "至少要选中一页才能进行此操作！");
        EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONWARNING);
        // The refusal comes before the chooser is asked, and the dialog stays open, so the script
        // can check two rows and print again.
        EXPECT_EQ(m_printRuns, 0);

        list.SetCheck(2, true);
        list.SetCheck(0, true);
        dialog.OnCommand(IDC_PRINT);
    });
    CDlgPrintSelect dialog(m_app, nullptr);
    // The script never ends the dialog itself: the successful print closes it with IDOK.
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.m_strCaption, "打印...");
    EXPECT_EQ(m_printRuns, 1);
    EXPECT_EQ(dialog.m_nPrintMode, 1);
    // Printed into a file: the message names it.
    EXPECT_EQ(m_messages.Last().text, "打印完成，文件已保存到：\r\n" + m_dir.File("print.pdf"));
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONINFORMATION);

    // A failing print is shown and the dialog stays.
    SetPrinterChooser([this](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder "none" is never created, so the file cannot be written.
        printer.setOutputFileName(QString::fromStdString(m_dir.File("none/print.pdf")));
        return true;
    });
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        // A new dialog starts with all pages chosen, so no row needs a check before printing.
        dialog.OnCommand(IDC_PRINT);
        EXPECT_EQ(m_messages.Last().text,
                  "打印失败！\r\n错误原因：文件夹不存在\r\n文件：" + m_dir.File("none/print.pdf"));
        EXPECT_TRUE(dialog.IsRunningModal());
        EXPECT_TRUE(dialog.GetDlgItem(IDC_PRINT)->isEnabled());
        // A failed print leaves the dialog running, so the script has to end it for DoModal to
        // return.
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgPrintSelect failing(m_app, nullptr);
    EXPECT_EQ(failing.DoModal(), ui::IDCANCEL);
    SetPrinterChooser({});
}

// A PDF that the disk has no room for is no print: the clerk reads why, the file it replaced is as it was and
// nothing of the new one is left; with room again the same print goes through.
TEST_F(PrintDialogs, APrintIntoAFullDiskIsToldAndLeavesNoPartOfTheFile) {
    PrintIntoFile();
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before writes begin to fail.
    std::ofstream(m_dir.File("print.pdf")) << "the print of last week";
    bool full = true;
    // The second callback tells whether a path has room. It refuses paths that begin with the
    // temporary folder while full is set and lets others through. It holds full by reference, so
    // clearing the variable later frees the disk without a new seam.
    const sys::FileWriteSeam disk(
        {}, [&full, this](const std::string& path) { return !full || path.rfind(m_dir.File(""), 0) != 0; });
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        dialog.OnCommand(IDC_PRINT);
        EXPECT_TRUE(dialog.IsRunningModal()) << "the dialog stays for another try";
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgPrintSelect dialog(m_app, nullptr);
    dialog.DoModal();
    // Last() needs at least one message, so an empty list ends the test here.
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Last().text, "打印失败！\r\n错误原因：磁盘空间不足\r\n文件：" + m_dir.File("print.pdf"));
    EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
    std::ifstream kept(m_dir.File("print.pdf"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the print of last week");
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File(""))) {
        // Looks for a leftover partial file by a name containing "print.pdf$"; the kept print.pdf
        // has no dollar sign and does not match.
        EXPECT_EQ(entry.path().filename().string().find("print.pdf$"), std::string::npos) << entry.path();
    }
    full = false;
    CDlgPrintSelect again(m_app, nullptr);
    m_dialogs.QueueScript([](ui::Dialog& d) { d.OnCommand(IDC_PRINT); });
    EXPECT_EQ(again.DoModal(), ui::IDOK);
    EXPECT_EQ(m_messages.Last().text.rfind("打印完成", 0), 0u) << m_messages.Last().text;
    SetPrinterChooser({});
}

TEST_F(PrintDialogs, ThePrintDialogPrintsIntoAPdfFileWithoutAnyPrinter) {
    SetPrinterChooser({});
    // What the dialog preselects depends on the printers of the machine, so those checks run only
    // where there are none.
    const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
    const std::string pdf = m_dir.File("两页.pdf");
    // A photo was chosen before: the PDF still goes to the documents folder.
    ui::RememberFileDialogFolder(QString::fromStdString(m_dir.File("photos/photo.jpg")));
    std::filesystem::create_directories(m_dir.File("photos"));
    QString presetFile;
    int shownFrom = -1;
    bool shownWhole = false;
    QString entry;
    // PrintPages blocks while the modal dialog is open, but the dialog's event loop still runs
    // timers. This one stands in for the user, looking every 20 ms until the print dialog is the
    // active modal window.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Stopped at once, or it would fire again while the dialog is still open.
        user.stop();
        // The user reads the dialog once it has settled.
        QTimer::singleShot(0, dialog, [&, dialog] {
            // These are the object names of the fields inside Qt's own dialog.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_TRUE(printers != nullptr && file != nullptr);
            // The PDF file is the last entry, and the one chosen when there is no printer.
            if (noPrinter) {
                EXPECT_EQ(printers->currentIndex(), printers->count() - 1);
                // Read before the test puts its own path in the field, and kept for the checks
                // after the print.
                presetFile = file->text();
                shownFrom = file->cursorPosition();
                shownWhole = file->width() > file->fontMetrics().horizontalAdvance(file->text());
            }
            // Chosen explicitly, so that a machine with printers writes a file too.
            printers->setCurrentIndex(printers->count() - 1);
            entry = printers->currentText();
            file->setText(QString::fromStdString(pdf));
            dialog->accept();
        });
    });
    user.start();
    // Returns only after the timer has accepted the dialog. Two pages are asked for, which is the
    // page count expected of the PDF.
    EXPECT_EQ(m_view->PrintPages(forms::kPrintChosenPages, false, {1, 3}).error, "");
    EXPECT_TRUE(entry.contains(QStringLiteral("PDF"))) << entry.toStdString();
    if (noPrinter) {
        // The suggested name is the archive's m_strWJM, or 打印 when that is empty, with .pdf added.
        EXPECT_EQ(presetFile,
                  QDir(ui::DocumentsFolder())
                      .filePath(QString::fromStdString(
                                    m_app.m_curArchive.m_strWJM.empty() ? "打印" : m_app.m_curArchive.m_strWJM) +
                                QStringLiteral(".pdf")));
        // Cursor at 0 means the path is shown from its beginning.
        EXPECT_EQ(shownFrom, 0);
        EXPECT_TRUE(shownWhole) << presetFile.toStdString();
    }
    std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(QString::fromStdString(pdf));
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->numPages(), 2);
}

TEST_F(PrintDialogs, MarginsAreCheckedStoredAndTheirDefaultsShown) {
    m_app.m_tagPageInfo = {25, 14, 15, 16};
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_LEFT), "25");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_TOP), "14");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_RIGHT), "15");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_BOTTOM), "16");
        SaveScreen(dialog, "forms/page-margin");
        // The defaults go into the fields only: after the cancel below, the application still has
        // 25 and nothing is stored.
        dialog.OnCommand(IDC_MARGIN_DEFAULTS);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_LEFT), "20");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_MARGIN_TOP), "13");
        dialog.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(CDlgPageMargin(m_app, nullptr).DoModal(), ui::IDCANCEL);
    EXPECT_EQ(m_app.m_tagPageInfo.iLeftMargin2, 25);
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_tagPageInfo.iLeftMargin2"));

    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        // Not a number, one above the range, one below it, and empty. Each is refused with the
        // dialog left open, so the next can be typed into the same one.
        for (const char* typed : {"abc", "101", "-1", ""}) {
            dialog.SetDlgItemText(IDC_MARGIN_RIGHT, typed);
            dialog.OnCommand(ui::IDOK);
            EXPECT_EQ(m_messages.Last().text, "请输入0到100之间的整数！") << typed;
            EXPECT_TRUE(dialog.IsRunningModal()) << typed;
        }
        // Both ends of the range, 0 and 100, are accepted.
        dialog.SetDlgItemText(IDC_MARGIN_RIGHT, "0");
        dialog.SetDlgItemText(IDC_MARGIN_LEFT, "100");
        dialog.OnCommand(ui::IDOK);
    });
    EXPECT_EQ(CDlgPageMargin(m_app, nullptr).DoModal(), ui::IDOK);
    EXPECT_EQ(m_app.m_tagPageInfo.iLeftMargin2, 100);
    EXPECT_EQ(m_app.m_tagPageInfo.iRightMargin2, 0);
    EXPECT_EQ(m_app.m_tagPageInfo.iTopMargin2, 14);
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_tagPageInfo.iLeftMargin2", -1), 100);
    // The fallback of -1 lies outside the range, so a stored 0 cannot be mistaken for a missing
    // entry.
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_tagPageInfo.iRightMargin2", -1), 0);
    // OK stores the margins that were not edited as well.
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_tagPageInfo.iBottomMargin2", -1), 16);
}

} // namespace
