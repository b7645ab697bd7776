/*
 * Drives PdfViewer with PDFs drawn on the spot, a damaged file and a password-protected fixture.
 * It checks calls by name, page rendering and navigation, and the text of the message shown when a
 * file cannot be opened. Messages are read back through the fixture's m_messages, so a test can
 * assert both what was reported and that nothing was.
 */
#include "platform/pdf/PdfViewer.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/platform/ado/AdoTestSupport.h"
#include "tests/platform/ui/WidgetApp.h"

#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A PDF of the given number of A4 pages, each with its number written on it.
std::string MakePdf(const std::string& path, int pages) {
    // The writer starts with a page already in place, so newPage is called only between pages:
    // three pages take two calls.
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            writer.newPage();
        }
        painter.drawText(200, 200, QStringLiteral("第 %1 页").arg(i + 1));
    }
    // Ending the painter finishes the document, so callers can open the returned path at once.
    painter.end();
    return path;
}

class PdfViewerTest : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is built, so the tests create their viewer
    // in the test body, after this has run.
    void SetUp() override { EnsureWidgetApp(); }
    adotest::TempDir m_dir;
    ui::MessageBoxSeam m_messages;
};

TEST_F(PdfViewerTest, CallsByNameTakeTextArgumentsAndAnswerFalseForWhatTheyDoNotKnow) {
    pdf::PdfViewer viewer;
    const std::string file = MakePdf(m_dir.File("three.pdf"), 3);
    struct Row {
        const char* method;
        std::vector<std::string> arguments;
        bool answer;
    };
    // The rows run in order on one viewer, so the order matters: Print answers false even with the
    // file opened just before it, "openfile" shows that names are case-sensitive, and the final
    // CloseFile is why IsOpen is false below.
    const Row rows[] = {
        {"ShowStatusBar", {"0"}, true}, {"ShowBookmark", {"0"}, true}, {"ShowTitleBar", {"0"}, true},
        {"OpenFile", {file, ""}, true}, {"Print", {}, false},          {"OpenFile", {}, false},
        {"ShowTitleBar", {}, false},    {"openfile", {file}, false},   {"CloseFile", {}, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(viewer.Invoke(row.method, row.arguments), row.answer) << row.method;
    }
    EXPECT_FALSE(viewer.IsStatusBarShown());
    EXPECT_FALSE(viewer.IsBookmarkShown());
    EXPECT_FALSE(viewer.IsTitleBarShown());
    EXPECT_FALSE(viewer.IsOpen());
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(PdfViewerTest, ShowsEveryPageAtTheZoom) {
    pdf::PdfViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    ASSERT_TRUE(viewer.OpenFile(MakePdf(m_dir.File("three.pdf"), 3)));
    EXPECT_EQ(viewer.PageCount(), 3);
    const QImage page = viewer.RenderPage(0);
    // A4 at 96 dots per inch.
    EXPECT_NEAR(page.width(), 794, 2);
    // 297 mm / 25.4 * 96 is about 1122.5 pixels; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(page.height(), 1123, 2);
    // Half of the 793.7 pixel width is about 397.
    EXPECT_NEAR(viewer.RenderPage(2, 0.5).width(), 397, 2);
    // Page indexes start at 0, so 3 is one past the last page and gives a null image.
    EXPECT_TRUE(viewer.RenderPage(3).isNull());
    // Lets the pending show and layout events run before the view is asked to move.
    QApplication::processEvents();
    viewer.GoToPage(2);
    EXPECT_EQ(viewer.CurrentPage(), 2);
}

TEST_F(PdfViewerTest, DamagedOrProtectedFilesAreReportedWithTheirNameAndWhy) {
    pdf::PdfViewer viewer;
    const std::string damaged = m_dir.File("bad.pdf");
    std::ofstream(damaged) << "%PDF-1.4 this is not a whole document";
    EXPECT_FALSE(viewer.OpenFile(damaged));
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Last().text, "无法打开该PDF文件！\r\nbad.pdf\r\n文件已损坏或不是PDF文件");
    const std::string locked = VELM_FIXTURES_DIR "/archives/protected.pdf";
    EXPECT_FALSE(viewer.OpenFile(locked));
    EXPECT_EQ(m_messages.Last().text, "无法打开该PDF文件！\r\nprotected.pdf\r\n文件受密码保护");
    // A copy of an attachment is named by the attachment.
    EXPECT_FALSE(viewer.OpenFile(damaged, "", "会议纪要.pdf"));
    EXPECT_EQ(m_messages.Last().text, "无法打开该PDF文件！\r\n会议纪要.pdf\r\n文件已损坏或不是PDF文件");
    EXPECT_FALSE(viewer.IsOpen());
    // The same file opens once the password is given, even after the failed attempts on this
    // viewer.
    EXPECT_TRUE(viewer.OpenFile(locked, "secret"));
    EXPECT_EQ(viewer.PageCount(), 1);
}

} // namespace
