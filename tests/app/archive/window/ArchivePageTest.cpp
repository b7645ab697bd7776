// The archive page as the main view shows it: rows, drawn rectangles, hover, clicks and their changes.
#include "ArchiveWindowTestSupport.h"

#include "app/office/MenuTrimming.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QTest>
#include <functional>

namespace {

using archivewindowtest::ArchiveWindowTest;

// Every test starts with archives W1 and W2, penalty W3, all three stored in ad02, and one ad03
// row that belongs to W2. W2 also has sbzt set to 1, which the reporting-client and
// refused-submission checks rely on.
class ArchivePage : public ArchiveWindowTest {
protected:
    void SetUp() override {
        ArchiveWindowTest::SetUp();
        Record("W1", "01.领导干部廉政档案正卷", ",qsrq,zt,lx,tid", ",'2024-01-01',0,0,'T1'");
        Record("W2", "02.附表", ",qsrq,zt,lx,sbzt,tid", ",'2023-05-01',2,3,1,'T2'");
        Record("W3", "处分", ",tid,zdjh,lx", ",'TMP00000-0000-0000-0000-0000000SCFQK','2020|警告|违纪|纪委|1号',1");
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into ad03 (id,wid) values ('F1','W2')"));
        // Replaces the archive window with a note of the record's id and mode, such as W1:edit, so
        // a test can see which window a click would have opened.
        m_windows.dialogs.runArchiveWindow = [this](WindowServices&, std::vector<std::string>, std::string) {
            m_opened.push_back(m_app.m_curArchive.m_strWID + (m_app.m_bEditable ? ":edit" : ":read"));
            return ui::IDOK;
        };
        m_host = std::make_unique<CDlgArchiveHost>(m_app, m_windows, nullptr);
        m_host->resize(1100, 600);
        m_host->show();
        QApplication::processEvents();
        m_page = m_host->Page();
        // The link and row rectangles are recorded while the page draws, so it must have painted
        // before a test aims a click at them.
        m_page->repaint();
    }
    void TearDown() override {
        // The host was built on m_app and m_windows, so it goes before the base fixture is torn
        // down.
        m_host.reset();
        ArchiveWindowTest::TearDown();
    }
    gdi::Point Centre(const gdi::Rect& r) const { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    QImage Picture() { return Render(*m_page); }

    std::unique_ptr<CDlgArchiveHost> m_host;
    CDlgGLZLView* m_page = nullptr;
    std::vector<std::string> m_opened;
};

TEST_F(ArchivePage, DrawsTheRowsAndRecordsWhereItDrewThem) {
    EXPECT_EQ(m_host->Title(), "张三的档案列表");
    const auto& rows = m_page->Rows();
    ASSERT_EQ(rows.archives.size(), 2u);
    ASSERT_EQ(rows.penalties.size(), 1u);
    EXPECT_EQ(rows.archives[0].strGroup, "正卷");
    EXPECT_FALSE(rows.archives[0].rcRow.IsRectEmpty());
    EXPECT_EQ(rows.archives[0].rcView.left, m_page->Columns().archive[7]);
    // Local mode: no submit column, so no submit link.
    EXPECT_TRUE(rows.archives[1].rcSubmit.IsRectEmpty());
    EXPECT_FALSE(rows.penalties[0].rcDelete.IsRectEmpty());
    EXPECT_FALSE(m_page->SortLink().IsRectEmpty());
    EXPECT_EQ(m_page->SortLink().left, m_page->NewArchiveLink().left - 32);
    SaveScreen(*m_host, "archive/page");

    // A click selects the row: its cells take the selection grey.
    const gdi::Rect remark(m_page->Columns().archive[2], rows.archives[1].rcRow.top, m_page->Columns().archive[3],
                           rows.archives[1].rcRow.bottom);
    // The same point is read before and after the click, so the selection alone accounts for the
    // difference.
    const gdi::COLORREF before = PixelAt(Picture(), remark.left + 5, remark.top + 3);
    m_page->OnLButtonDown({remark.left + 5, remark.top + 3});
    EXPECT_EQ(m_page->SelectedArchive(), 1);
    const gdi::COLORREF selected = PixelAt(Picture(), remark.left + 5, remark.top + 3);
    EXPECT_NE(selected, before);
    EXPECT_NEAR(gdi::GetRValue(selected), 0xEF, 2);
}

TEST_F(ArchivePage, AHoveredLinkTurnsRedUnderAHand) {
    const gdi::Rect link = m_page->Rows().archives[1].rcDelete;
    const auto redPixels = [&] {
        const QImage image = Picture();
        int red = 0;
        for (int y = link.top; y < link.bottom; ++y) {
            for (int x = link.left; x < link.right; ++x) {
                // Link rectangles are in page coordinates while the image shows the visible part,
                // so the scroll position is taken off y.
                const QRgb p = image.pixel(x, y - m_page->ScrollPos());
                // The condition adds 1 for each strongly red pixel and 0 for any other.
                red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    m_page->OnMouseMove(Centre(link));
    EXPECT_EQ(m_page->cursor().shape(), Qt::PointingHandCursor);
    // Only the strokes of the text turn red, not the whole rectangle, so a handful of pixels is
    // enough.
    EXPECT_GT(redPixels(), 5);
    m_page->OnMouseLeave();
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(ArchivePage, LinksOpenTheWindowAndHiddenOrMissingOnesDoNothing) {
    m_page->OnLButtonDown(Centre(m_page->Rows().archives[0].rcEdit));
    m_page->OnLButtonDown(Centre(m_page->Rows().archives[1].rcView));
    // The edit link opens the record for editing and the view link for reading.
    EXPECT_EQ(m_opened, (std::vector<std::string>{"W1:edit", "W2:read"}));
    // A double click opens for reading with a fresh context.
    m_app.m_curArchive.m_strBZ = "old";
    m_page->OnLButtonDblClk(Centre(m_page->Rows().archives[0].rcRow));
    EXPECT_EQ(m_opened.back(), "W1:read");
    EXPECT_EQ(m_app.m_curArchive.m_strBZ, "");

    // The new-record link waits for its dialog: grey, an arrow over it, and a click does nothing.
    m_opened.clear();
    m_page->OnMouseMove(Centre(m_page->NewPenaltyLink()));
    EXPECT_EQ(m_page->cursor().shape(), Qt::ArrowCursor);
    m_page->OnLButtonDown(Centre(m_page->NewPenaltyLink()));
    m_page->OnLButtonDown(Centre(m_page->ModifyLink()));
    // A reporting client sees no links on what it submitted for a person of its own unit.
    m_app.m_bReportClient = 1;
    m_app.m_strReportUnitId = "U1";
    // The page must redraw in the new mode, as the rectangles from the last paint would still hold
    // the links.
    m_page->repaint();
    const auto& submitted = m_page->Rows().archives[1];
    EXPECT_TRUE(submitted.rcView.IsRectEmpty());
    // The hidden link has an empty rectangle with no centre to click, so the point is worked out
    // from where the link would be: column 7 and the row's top, each plus 5.
    m_page->OnLButtonDown({m_page->Columns().archive[7] + 5, submitted.rcRow.top + 5});
    m_page->OnLButtonDblClk({m_page->Columns().archive[7] + 5, submitted.rcRow.top + 5});
    EXPECT_TRUE(m_opened.empty());
    // The clicks must also stay silent: no window and no message.
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ArchivePage, DeletingAnArchiveOfManyPagesRunsBehindTheWindowOnAWorker) {
    // Deleting the pages of a scanned archive of hundreds of pages takes long.
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "delete from ad03");
    // The page now reaches the database through the delaying wrapper. The pointer has to go back
    // to the real database before slow, a local, goes out of scope.
    m_app.m_pDataAccess = &slow;
    m_messages.QueueAnswer(ui::IDYES);
    {
        // The inner block limits the watch to the click. The counts are read right after it, so
        // the click may return only once the worker has finished.
        apptest::StallCheck stalls;
        m_page->OnLButtonDown(Centre(m_page->Rows().archives[1].rcDelete));
        EXPECT_TRUE(stalls.NoStall());
    }
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W2'"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
    EXPECT_EQ(m_page->Rows().archives.size(), 1u);
}

// Selecting a person reads a few rows of his, but through a busy disk or the service: they are read on a worker.
TEST_F(ArchivePage, ThePersonsRowsAreReadBehindTheWindow) {
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "where rid=");
    m_app.m_pDataAccess = &slow;
    {
        apptest::StallCheck stalls;
        m_host->ReloadForSelection();
        EXPECT_TRUE(stalls.NoStall());
    }
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    // Shows that the reads really went through the slow access; without this, a reload that
    // skipped it would pass the stall check for nothing.
    EXPECT_GE(slow.requests, 2);
    EXPECT_EQ(m_page->Rows().archives.size(), 2u);
    EXPECT_EQ(m_page->Rows().penalties.size(), 1u);
}

TEST_F(ArchivePage, DeleteRemovesTheRecordWithItsFilesAfterTheQuestion) {
    // Answering no must leave the record in place, so the same link can be clicked again for the
    // second half.
    m_messages.QueueAnswer(ui::IDNO);
    m_page->OnLButtonDown(Centre(m_page->Rows().archives[1].rcDelete));
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W2'"), "1");
    m_messages.QueueAnswer(ui::IDYES);
    m_page->OnLButtonDown(Centre(m_page->Rows().archives[1].rcDelete));
    // The question is still the last message, so a successful delete adds none of its own.
    EXPECT_EQ(m_messages.Last().text, "确认是否删除 ？");
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W2'"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
    EXPECT_EQ(m_page->Rows().archives.size(), 1u);
    // Of the two clicks only the confirmed one counts; the refused deletes in the next test leave
    // this at 0.
    EXPECT_EQ(m_evaluations, 1);

    // Another user without the template refused.
    m_app.m_strLoginUser = "clerk";
    m_app.m_iRights = 1;
    // W2 is gone by now, so row 0 is W1. No answer is queued, since the refusal comes before any
    // question.
    m_page->OnLButtonDown(Centre(m_page->Rows().archives[0].rcEdit));
    EXPECT_EQ(m_messages.Last().text, "该用户没有编辑档案权限！");
    m_page->OnLButtonDown(Centre(m_page->Rows().penalties[0].rcDelete));
    EXPECT_EQ(m_messages.Last().text, "该用户没有删除处分权限！");
}

// Deleting or submitting what the database refuses tells its reason and keeps the list as stored.
TEST_F(ArchivePage, ARefusedDeleteOrSubmitTellsTheReasonAndKeepsTheRows) {
    // The SQLite trigger aborts any delete that touches a row of ad02, and the one below does the
    // same for updates, which is what a submission needs.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute(
        "create trigger stay before delete on ad02 begin select raise(abort,'暂不允许'); end"));
    ASSERT_TRUE(m_app.m_adoDatabase.Execute(
        "create trigger still before update on ad02 begin select raise(abort,'暂不允许'); end"));
    m_app.m_bSocketMode = 1; // the submit column shows
    // The link rectangles follow from layout and painting, so both are redone before the submit
    // link can be clicked.
    m_page->RecalcLayout();
    m_page->repaint();
    struct Case {
        const char* what;
        // A function and not a stored rectangle, so that each case reads the link from the rows as
        // they are when its turn comes.
        std::function<gdi::Rect()> link;
        const char* told;
    };
    const Case cases[] = {
        {"archive delete", [&] { return m_page->Rows().archives[1].rcDelete; }, "删除失败！\r\n错误原因："},
        {"submission", [&] { return m_page->Rows().archives[1].rcSubmit; }, "档案上报失败！"},
        {"penalty delete", [&] { return m_page->Rows().penalties[0].rcDelete; }, "删除失败！\r\n错误原因："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gdi::Rect link = c.link();
        ASSERT_FALSE(link.IsRectEmpty());
        // The question is answered yes so that the statement reaches the database and is refused
        // there.
        m_messages.QueueAnswer(ui::IDYES);
        m_page->OnLButtonDown(Centre(link));
        ASSERT_FALSE(m_messages.Shown().empty());
        // rfind with position 0 returns 0 only if the message starts with the expected text; the
        // reason from the trigger must follow somewhere after it.
        EXPECT_EQ(m_messages.Last().text.rfind(c.told, 0), 0u) << m_messages.Last().text;
        EXPECT_NE(m_messages.Last().text.find("暂不允许"), std::string::npos) << m_messages.Last().text;
        // The statement is for the log, not for the clerk.
        EXPECT_EQ(m_messages.Last().text.find("SQL:"), std::string::npos) << m_messages.Last().text;
        EXPECT_EQ(m_page->Rows().archives.size(), 2u);
        EXPECT_EQ(m_page->Rows().penalties.size(), 1u);
    }
    // W1, W2 and W3 are all still stored.
    EXPECT_EQ(Value("select count(*) from ad02"), "3");
    EXPECT_EQ(Value("select sbzt from ad02 where wid='W2'"), "1");
    // The attachment row of W2 must survive as well, so a refused archive delete may not leave its
    // files removed.
    EXPECT_EQ(Value("select count(*) from ad03"), "1");
    EXPECT_EQ(m_evaluations, 0);
}

TEST_F(ArchivePage, TheSortMenuReordersAndKeepsTheOrder) {
    // Stands in for the popup menu and returns a command at once, so the test does not wait for a
    // user.
    SetPopupMenuPresenter([](const MenuItems& items, const QPoint&, QWidget*) {
        EXPECT_EQ(items.size(), 4u);
        return 32817;
    });
    m_page->OnLButtonDown(Centre(m_page->SortLink()));
    // Cleared right after use, so that this answer does not reach a later menu.
    SetPopupMenuPresenter({});
    EXPECT_EQ(m_page->SortOrder(), 1);
    EXPECT_EQ(m_app.GetProfileInt("Settings", "m_numSortType", 0), 1);
    // Order 1 groups by year: W2 is dated 2023-05-01, so its group reads 2023. In the opening
    // order W1 had the group 正卷 instead.
    EXPECT_EQ(m_page->Rows().archives[1].strGroup, "2023");
}

} // namespace
