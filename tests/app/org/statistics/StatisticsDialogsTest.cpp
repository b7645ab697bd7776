/*
 * Checks the statistics windows, the record statistics, the statistics refresh and the person
 * search by opening them in a test program and comparing the texts of their lists. Each test first
 * seeds the same four persons and four archive records, so the expected counts can be worked out
 * by hand from that data. A script is handed over before its dialog opens and acts on it while it
 * is open, and the outcome is read afterwards from the recorded dialog runs, the messages and the
 * person tree. The timing tests put a slowed data access in the program's pointer and must put the
 * program's own one back before the slowed one goes out of scope.
 */
#include "tests/app/AppTestSupport.h"
#include "tests/app/org/OrgDialogsSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include "app/home/CDlgHome.h"
#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/org/statistics/CDlgMoreSearch.h"
#include "app/view/CVELMView.h"
#include "app/org/statistics/CDlgStatArchiveKind.h"
#include "app/org/statistics/CDlgStatRecords.h"
#include "app/org/statistics/CDlgStatistics.h"
#include "app/org/statistics/CStatPage.h"
#include "app/org/statistics/StatisticsTemplates.h"

#include <QComboBox>
#include <QDir>

namespace {

void SaveStatScreen(QWidget& w, const std::string& name) {
    SaveScreen(w, "statistics/" + name);
}

// Reads one column from top to bottom, including a total row if the list has one, so a single
// comparison checks texts, order and row count together.
std::vector<std::string> Column(const CGridListCtrl& list, int column) {
    std::vector<std::string> texts;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        texts.push_back(list.GetItemText(r, column));
    }
    return texts;
}

void ClickRow(CGridListCtrl& list, int row, bool twice = false) {
    const QModelIndex item = list.RowIndex(row);
    // The row has to be scrolled into view first: visualRect gives viewport coordinates, and for a
    // row outside the viewport the click would miss it.
    list.scrollTo(item);
    const QPoint p = list.visualRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    // The plain click above has already been delivered, so a double click also triggers whatever a
    // single click on the row does.
    if (twice) {
        // The second press of a double click.
        QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    QApplication::processEvents();
}

void ClickKind(CDlgStatistics& d, int row) {
    // The list is clicked by position: row * kRowHeight is the top of the row, and 12 pixels
    // further down lands inside it. Rows 0 to 7 match the page indexes; kExitRow closes the
    // window.
    QTest::mouseClick(&d.m_list, Qt::LeftButton, Qt::NoModifier, QPoint(30, row * CBtnList::kRowHeight + 12));
    QApplication::processEvents();
}

class StatisticsDialogs : public OrgDialogs {
protected:
    // 市纪委 (办公室: 张三 科员 1980 男, 李四 副科级 1960 女; 一室: 王五 科员) and 市监委 (赵六 '' rank), with
    // archive records of two years and one penalty.
    void StartWithStatistics() {
        // The tree gives 市纪委 three persons through its two offices and 市监委 one. 赵六 is the edge
        // case: an empty rank, a birth date that is no date, and no education set, so he appears
        // in some statistics and drops out of others.
        Start({Unit("u1", "市纪委", "", 1), Unit("d1", "办公室", "u1", 1), Unit("d2", "一室", "u1", 2),
               Person("p1", "张三", "d1", 1), Person("p2", "李四", "d1", 2), Person("p3", "王五", "d2", 1),
               Unit("u2", "市监委", "", 2), Person("p4", "赵六", "u2", 1),
               "update AD01 set ZJ='科员', CSRQ='1980-01-01', XB='男', XL='大学本科' where id in ('p1','p3')",
               "update AD01 set ZJ='副科级', CSRQ='1960-01-01', XB='女', XL='大专' where id='p2'",
               "update AD01 set ZJ='', CSRQ='不详' where id='p4'", Record("w1", "p1", "TMP-T1", 2013, "2013-04-01"),
               Record("w2", "p3", "TMP-T1", 2013, "2013-05-01"), Record("w3", "p4", "TMP-T2", 2012, "2012-01-01"),
               "insert into AD02 (WID,WCRC,RID,TID,QSRQ,ZDJH,ZT,YJID,LX) values ('w4','','p2',"
               "'TMP00000-0000-0000-0000-0000000SCFQK','2013-12-31 23:30:00','2013-12-31|警告|迟到|纪委|文1',0,0,1)"});
        // Filling the catalogue in memory spares the pages reading it from the database; the
        // catalogue test clears both lists again to force that read.
        m_app->m_templateCatalog.m_arrMainVolume = {{"TMP-T1", "01.甲表", "0"}};
        m_app->m_templateCatalog.m_arrForms = {{"TMP-T2", "02.乙表", "0"}};
    }
    // Builds the insert for one archive record of a person, with year and date set and ZT, YJID
    // and LX all 0. The penalty record w4 is written out separately because it has LX 1 and
    // carries its details in ZDJH.
    static std::string Record(const std::string& wid, const std::string& rid, const std::string& tid, int year,
                              const std::string& date) {
        return "insert into AD02 (WID,WCRC,RID,TID,NF,ZZRQ,ZT,YJID,LX) values ('" + wid + "','','" + rid + "','" + tid +
               "'," + std::to_string(year) + ",'" + date + "',0,0,0)";
    }
    // Runs the statistics command with the script acting on the open host.
    void RunStatistics(int command, std::function<void(CDlgStatistics&)> script) {
        // The script runs inside this call, while the dialog is open, so callers may capture their
        // locals by reference and read the results straight afterwards.
        Command(command, {[script](ui::Dialog& d) {
                    auto& host = static_cast<CDlgStatistics&>(d);
                    // A fixed year keeps the age bands stable: with 2013, the birth years 1980 and
                    // 1960 always give 33 and 53.
                    host.m_clock = [] { return 2013; };
                    host.resize(1100, 560);
                    // The window must be shown and laid out before the script runs, because
                    // visibility checks and clicks by position depend on it.
                    host.show();
                    QApplication::processEvents();
                    script(host);
                }});
        // A failing ASSERT leaves only this helper, not the calling test, so a caller's lines that
        // restore shared state still run.
        ASSERT_FALSE(m_dialogs.Runs().empty()) << "the statistics did not open";
        EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_STATISTICS);
    }
};

TEST_F(StatisticsDialogs, EachCommandOpensItsPage) {
    StartWithStatistics();
    const std::pair<int, int> commands[] = {{cmd::kStatByRank, 0},         {cmd::kStatByAge, 1},
                                            {cmd::kStatByEducation, 2},    {cmd::kStatByPoliticalStatus, 3},
                                            {cmd::kStatByServiceState, 4}, {cmd::kStatByPunishment, 5},
                                            {cmd::kStatBySubmission, 6},   {cmd::kStatByArchiveKind, 7}};
    for (const auto& [command, page] : commands) {
        // Starts at -1 for each command, so a command that shows no page fails the comparison
        // below, and a second visible page fails the check inside the loop.
        int shown = -1;
        RunStatistics(command, [&shown](CDlgStatistics& d) {
            for (int i = 0; i < CDlgStatistics::kPageCount; ++i) {
                // Page may return null, so that is tested before asking for visibility.
                if (d.Page(i) != nullptr && d.Page(i)->isVisible()) {
                    EXPECT_EQ(shown, -1) << "one page at a time";
                    shown = i;
                }
            }
        });
        EXPECT_EQ(shown, page) << command;
    }
    EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_STATISTICS);
}

TEST_F(StatisticsDialogs, QuickLinkThreeOpensTheRankPage) {
    StartWithStatistics();
    CDlgHome& home = *Frame()->View()->Home();
    const gdi::Rect link = home.m_arrLinkAreas[3];
    int shown = -1;
    // The click opens the dialog without going through RunStatistics, so the script has to be
    // queued before it.
    m_dialogs.QueueScript([&shown](ui::Dialog& d) { shown = static_cast<CDlgStatistics&>(d).CurrentRow(); });
    // Five pixels in from the corner lies inside the link's area.
    home.ClickAt({link.left + 5, link.top + 5});
    QApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

TEST_F(StatisticsDialogs, TheEightPagesComputeOnARealDatabase) {
    StartWithStatistics();
    RunStatistics(cmd::kStatByRank, [](CDlgStatistics& d) {
        CStatPage* rank = d.Page(0);
        // Columns 2, 3 and 4 hold the label, the count and the share. Of four persons one is 副科级,
        // two are 科员 and one has no rank, which gives 25%, 50% and 25%; the empty rank keeps a row
        // of its own before the total.
        EXPECT_EQ(Column(rank->m_listSummary, 2), (std::vector<std::string>{"副科级", "科员", "", "合计"}));
        EXPECT_EQ(Column(rank->m_listSummary, 3), (std::vector<std::string>{"1", "2", "1", "4"}));
        EXPECT_EQ(Column(rank->m_listSummary, 4), (std::vector<std::string>{"25%", "50%", "25%", "100%"}));
        // Nothing has been clicked yet: the detail list already shows the persons of the first
        // summary row, here the only 副科级.
        EXPECT_EQ(Column(rank->m_listDetail, 2), (std::vector<std::string>{"李四"}));
        SaveStatScreen(d, "1-rank");
        // The first name stays empty because the rank page is saved above and the loop starts at
        // row 1.
        const char* names[] = {"",        "2-age",     "3-education",  "4-politics",
                               "5-state", "6-penalty", "7-submission", "8-kinds"};
        for (int row = 1; row < 8; ++row) {
            ClickKind(d, row);
            ASSERT_NE(d.Page(row), nullptr);
            EXPECT_TRUE(d.Page(row)->isVisible());
            EXPECT_FALSE(rank->isVisible());
            SaveStatScreen(d, names[row]);
        }
        // 赵六's birth date 不详 yields no year and accounts for 未知; the last band applies to women
        // only, here 李四, who is 53 in 2013.
        EXPECT_EQ(Column(d.Page(1)->m_listSummary, 2),
                  (std::vector<std::string>{"未知", "35以下", "40以下", "50以下", "60以下", "47以上(女)"}));
        EXPECT_EQ(Column(d.Page(5)->m_listSummary, 2), (std::vector<std::string>{"2013"}));
        // The kind of penalty is the second field of the text in ZDJH, whose parts are separated
        // by vertical bars.
        EXPECT_EQ(Column(d.Page(5)->m_listDetail, 5), (std::vector<std::string>{"警告"}));
        // The date shows whole: its column holds the text and the cell's two pixels on either side.
        CGridListCtrl& penalties = d.Page(5)->m_listDetail;
        EXPECT_EQ(penalties.GetItemText(0, 4), "2013-12-31");
        EXPECT_GE(penalties.GetColumnWidth(4),
                  QFontMetrics(penalties.font()).horizontalAdvance(QStringLiteral("2013-12-31")) + 4);
        // Submission: the catalogue's templates, every one listed.
        CStatPage* submission = d.Page(6);
        // The year box starts on 2012, where the only record is w3, of 赵六 with TMP-T2. So 甲表
        // counts 0 persons with it and 4 without, and 乙表 counts 1 and 3; each pair adds up to the
        // four persons.
        EXPECT_EQ(static_cast<CStatYearPage*>(submission)->YearBox()->currentText().toStdString(), "2012");
        EXPECT_EQ(Column(submission->m_listSummary, 3), (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(Column(submission->m_listSummary, 4), (std::vector<std::string>{"4", "3"}));
        CStatPage* kinds = d.Page(7);
        // Index 1 is the year 2013, in which w1 and w2 both use TMP-T1, hence the count of 2
        // below.
        static_cast<CStatYearPage*>(kinds)->YearBox()->setCurrentIndex(1);
        QApplication::processEvents();
        // Column 4 holds the template IDs, so the row is looked up by ID and the check does not
        // depend on the order of the rows.
        const std::vector<std::string> ids = Column(kinds->m_listSummary, 4);
        const auto t1 = std::find(ids.begin(), ids.end(), "TMP-T1");
        ASSERT_NE(t1, ids.end()) << "the year change recomputed at once";
        EXPECT_EQ(kinds->m_listSummary.GetItemText(static_cast<int>(t1 - ids.begin()), 3), "2");
    });
}

// The lists of the archive pages keep their left and top edges and the summary its width, in the page's
// dialog units, and stretch to the page area's edges; the record statistics place their boxes and lists so.
TEST_F(StatisticsDialogs, TheArchivePagesAndTheRecordStatisticsKeepTheirLayout) {
    StartWithStatistics();
    RunStatistics(cmd::kStatBySubmission, [](CDlgStatistics& d) {
        // The command opened page 6 and this click creates page 7; page 6 is hidden from here on
        // but keeps the geometry that is compared below.
        ClickKind(d, 7);
        struct Layout {
            int row;
            gdi::Rect summary; // left, top, width
            int detailLeft;
        };
        for (const Layout& l : {Layout{6, {4, 31, 287, 0}, 297}, Layout{7, {4, 27, 279, 0}, 290}}) {
            CStatPage& page = *d.Page(l.row);
            // MapDialogRect converts corners, not sizes, while the third number in Layout is a
            // width. For row 6 the right corner is therefore 4 + 287 = 291 units, and the expected
            // width is the difference of the two converted corners.
            const gdi::Rect s =
                page.MapDialogRect({l.summary.left, l.summary.top, l.summary.left + l.summary.right, l.summary.top});
            const QRect summary = page.m_listSummary.geometry();
            const QRect detail = page.m_listDetail.geometry();
            EXPECT_EQ(summary.topLeft(), QPoint(s.left, s.top)) << l.row;
            EXPECT_EQ(summary.width(), s.Width()) << l.row;
            // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the edge; it
            // must stop one pixel short of the page's height. The right edge of the detail list is
            // checked the same way.
            EXPECT_EQ(summary.bottom() + 1, page.height() - 1) << l.row;
            EXPECT_EQ(detail.topLeft(), QPoint(page.MapDialogRect({l.detailLeft, 0, 0, 0}).left, s.top)) << l.row;
            EXPECT_EQ(detail.right() + 1, page.width() - 1) << l.row;
        }
    });
    Command(cmd::kStatAwardsPetitionsPunishments, {[](ui::Dialog& d) {
                const gdi::Rect box = d.MapDialogRect({9, 35, 9 + 148, 35 + 13});
                EXPECT_EQ(d.GetDlgItem(CDlgStatRecords::kUnitsOnly)->geometry(),
                          QRect(box.left, box.top, box.Width(), box.Height()));
                const gdi::Rect units = d.MapDialogRect({8, 54, 8 + 325, 54 + 274});
                EXPECT_EQ(d.GetDlgItem(IDC_STAT_SUMMARY)->geometry(),
                          QRect(units.left, units.top, units.Width(), units.Height()));
            }});
}

// A page computed on a slow database shows the runner's wait window, which keeps painting between the
// statements.
TEST_F(StatisticsDialogs, APageComputedSlowlyKeepsItsWaitWindowMoving) {
    StartWithStatistics();
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, std::chrono::milliseconds(300));
    longworktest::BusyBarWatch watch;
    RunStatistics(cmd::kStatByRank, [&](CDlgStatistics& d) {
        // The slow access is put in only around this one click, so the rank page has already
        // opened at normal speed and the requests and paints counted below come from page 6.
        m_app->m_pDataAccess = &slow;
        ClickKind(d, 6);
        m_app->m_pDataAccess = own;
        EXPECT_EQ(Column(d.Page(6)->m_listSummary, 2), (std::vector<std::string>{"01.甲表", "02.乙表"}));
    });
    EXPECT_GE(slow.requests, 3);
    // A single paint could come from the window merely appearing; a second one shows that events
    // were handled while the page was still computing.
    EXPECT_GE(watch.paints, 2) << "a wait window showed and painted between the statements";
}

// Counting the persons and archives of an organisation takes seconds: the pages read on a worker while the
// window thread keeps their wait window going, and fill their lists with what was read.
TEST_F(StatisticsDialogs, ThePagesReadTheirCountsOnAWorker) {
    StartWithStatistics();
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, apptest::StallCheck::kHeavyStep, "group by");
    // Unlike the previous test, the slow access is in place before the dialog opens, so the first
    // page's own counting is measured too.
    m_app->m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    RunStatistics(cmd::kStatByRank, [](CDlgStatistics& d) {
        // The lists must already be filled when the script looks at them: reading on a worker may
        // not let the page return before its results are in.
        EXPECT_EQ(Column(d.Page(0)->m_listSummary, 3), (std::vector<std::string>{"1", "2", "1", "4"}));
        EXPECT_EQ(Column(d.Page(0)->m_listDetail, 2), (std::vector<std::string>{"李四"}));
        ClickKind(d, 7);
        EXPECT_EQ(Column(d.Page(7)->m_listSummary, 2), (std::vector<std::string>{"01.甲表", "02.乙表"}));
    });
    EXPECT_TRUE(stalls.NoStall());
    m_app->m_pDataAccess = own;
    EXPECT_GE(slow.requests, 4);
}

// The archive-kind pages read the template catalogue from the database the first time they count.
TEST_F(StatisticsDialogs, TheTemplateCatalogueIsReadOnAWorker) {
    StartWithStatistics();
    // StartWithStatistics filled both lists, and with them in place the pages would have no reason
    // to query the database.
    m_app->m_templateCatalog.m_arrMainVolume.clear();
    m_app->m_templateCatalog.m_arrForms.clear();
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, apptest::StallCheck::kHeavyStep, "from at01");
    m_app->m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    RunStatistics(cmd::kStatByRank, [](CDlgStatistics& d) { ClickKind(d, 7); });
    EXPECT_TRUE(stalls.NoStall());
    m_app->m_pDataAccess = own;
}

TEST_F(StatisticsDialogs, TheUnitFilterRefreshesOnlyThePageOnShow) {
    StartWithStatistics();
    RunStatistics(cmd::kStatByRank, [](CDlgStatistics& d) {
        // Opens the education page once so that it holds numbers for everyone, then hides it
        // again. Without this step there would be no old numbers to compare after the filter
        // changes.
        ClickKind(d, 2);
        ClickKind(d, 0);
        d.OnUnitPicked(CDlgStatistics::kUnitBox, "u2");
        CStatPage* rank = d.Page(0);
        // 市监委 has only 赵六, so his empty rank is the single row with 100%, and no total row is
        // added for it.
        EXPECT_EQ(Column(rank->m_listSummary, 2), (std::vector<std::string>{""}));
        EXPECT_EQ(Column(rank->m_listSummary, 4), (std::vector<std::string>{"100%"}));
        // The total is 3, not 4, because 赵六 has no education on record; for the same reason the
        // page turns empty once it is recomputed for 市监委.
        EXPECT_EQ(Column(d.Page(2)->m_listSummary, 3).back(), "3") << "hidden: its old numbers";
        ClickKind(d, 2);
        EXPECT_TRUE(d.Page(2)->m_listSummary.GetItemCount() == 0) << "shown again: recomputed for 市监委";
        // A cancelled picker removes the restriction and empties the box.
        d.m_runUnitPicker = [](std::string&, std::string&) { return static_cast<int>(ui::IDCANCEL); };
        d.OnChooseUnit();
        EXPECT_EQ(d.m_strFilterUnitId, "");
        EXPECT_EQ(d.m_editUnit.text(), "");
        EXPECT_EQ(Column(d.Page(2)->m_listSummary, 3).back(), "3");
        // A unit the tree does not hold gives empty pages, never everyone.
        d.OnUnitPicked(CDlgStatistics::kUnitBox, "gone");
        EXPECT_EQ(d.Page(2)->m_listSummary.GetItemCount(), 0);
        // The picker hands its choice back through the two references, and it is applied because
        // the result is IDOK.
        d.m_runUnitPicker = [](std::string& id, std::string& name) {
            id = "d1";
            name = "办公室";
            return static_cast<int>(ui::IDOK);
        };
        d.OnChooseUnit();
        EXPECT_EQ(d.m_editUnit.text().toStdString(), "办公室");
        // 办公室 holds 张三 and 李四 only, one of each education; 王五 sits in 一室 and drops out.
        EXPECT_EQ(Column(d.Page(2)->m_listSummary, 2), (std::vector<std::string>{"大学本科", "大专", "合计"}));
    });
}

TEST_F(StatisticsDialogs, ClicksSelectPersonsOpenRecordsAndExitCloses) {
    StartWithStatistics();
    CArchiveContext seen;
    int archiveRuns = 0;
    // The archive window hook is shared beyond this test, so the original is kept here and put
    // back before the later assertions, one of which may leave the test early.
    const auto savedArchiveWindow = MainWindowTest::Dialogs().runArchiveWindow;
    MainWindowTest::Dialogs().runArchiveWindow = [this, &seen, &archiveRuns](WindowServices&, std::vector<std::string>,
                                                                             std::string) {
        // Takes a copy of the current archive at the moment the window would open, because it is
        // checked only after the dialog has closed.
        seen = m_app->m_curArchive;
        ++archiveRuns;
        EXPECT_EQ(m_app->m_bEditable, 0);
        EXPECT_EQ(m_app->m_bNewArchive, 0);
        return static_cast<int>(ui::IDOK);
    };
    RunStatistics(cmd::kStatByRank, [this](CDlgStatistics& d) {
        // Row 1 of the summary is 科员 with two persons. The detail list puts 王五 first, so its row 1
        // is 张三, p1.
        ClickRow(d.Page(0)->m_listSummary, 1);
        ASSERT_EQ(d.Page(0)->m_listDetail.GetItemCount(), 2);
        ClickRow(d.Page(0)->m_listDetail, 1);
        ASSERT_NE(Tree()->GetSelectedNode(), nullptr);
        EXPECT_EQ(Tree()->GetSelectedNode()->ID, "p1");
        EXPECT_TRUE(d.isVisible()) << "the statistics stay open";
        ClickKind(d, 7);
        CStatPage* kinds = d.Page(7);
        static_cast<CStatYearPage*>(kinds)->YearBox()->setCurrentIndex(1);
        QApplication::processEvents();
        const std::vector<std::string> ids = Column(kinds->m_listSummary, 4);
        ClickRow(kinds->m_listSummary, static_cast<int>(std::find(ids.begin(), ids.end(), "TMP-T1") - ids.begin()));
        // Column 4 holds the record IDs. With w2 in front, the double click on row 1 opens w1,
        // which belongs to 张三.
        ASSERT_EQ(Column(kinds->m_listDetail, 4), (std::vector<std::string>{"w2", "w1"}));
        ClickRow(kinds->m_listDetail, 1, true);
        ClickKind(d, CDlgStatistics::kExitRow);
    });
    MainWindowTest::Dialogs().runArchiveWindow = savedArchiveWindow;
    EXPECT_EQ(m_dialogs.Runs().back().result, ui::IDCANCEL);
    // The double click includes a single click, yet the archive may open only once.
    EXPECT_EQ(archiveRuns, 1);
    EXPECT_EQ(seen.m_strWID, "w1");
    EXPECT_EQ(seen.m_strRID, "p1");
    ASSERT_NE(seen.m_pOwnerNode, nullptr);
    EXPECT_EQ(seen.m_pOwnerNode->ID, "p1");
    EXPECT_EQ(seen.m_nKind, kArchiveForm);
}

// The refresh and the record statistics are commands of edition 18.
TEST_F(StatisticsDialogs, TheRefreshCommandRunsOnTheProgramDatabase) {
    // The edition is written before the program is started on the test data.
    WriteLocalAccessIni("18");
    StartWithStatistics();
    Command(cmd::kBatchUpdateStatistics, {[](ui::Dialog& d) { Press(d, CDlgBatchUpdateStat::kUpdate); }});
    ASSERT_FALSE(m_dialogs.Runs().empty());
    EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_BATCH_UPDATE_STAT);
    EXPECT_EQ(m_dialogs.Runs().back().result, ui::IDOK);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the success text and allows more to follow.
    EXPECT_EQ(m_messages.Last().text.rfind(CDlgBatchUpdateStat::kSucceeded, 0), 0u) << m_messages.Last().text;
    // The seeded records give the refresh nothing to list, so the table must exist but stay empty.
    EXPECT_EQ(Value("select count(*) from TJBGL"), "0");
}

TEST_F(StatisticsDialogs, RecordStatisticsCountTheirTablesOnAWorker) {
    WriteLocalAccessIni("18");
    StartWithStatistics();
    ASSERT_EQ(m_app->DropStatisticsTables(), "");
    EXPECT_TRUE(
        m_app->m_pDataAccess->Execute("create table LSB_HJQK (LSID varchar(40), RID varchar(40), WID varchar(40))"));
    // Each row of TJBGL names one statistics table: BM is the table itself and BZYM its readable
    // name. Without this row the awards table would not be counted.
    EXPECT_TRUE(m_app->m_pDataAccess->Execute(
        "insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) values ('g','LSB_HJQK','获奖情况',1,'SJ','时间',8,0)"));
    EXPECT_TRUE(m_app->m_pDataAccess->Execute("insert into LSB_HJQK values ('1','p1','w'), ('2','p1','w')"));
    // Counting the records of every table of an organisation takes long.
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, apptest::StallCheck::kHeavyStep, "group by rid");
    m_app->m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    Command(cmd::kStatAwardsPetitionsPunishments, {[](ui::Dialog& dialog) {
                auto& d = static_cast<CDlgStatRecords&>(dialog);
                // The list covers the first unit, 市纪委: 张三 with two awards, his two colleagues with
                // none, and the total.
                EXPECT_EQ(Column(d.m_listPersons, 7), (std::vector<std::string>{"2", "0", "0", "2"}));
            }});
    EXPECT_TRUE(stalls.NoStall());
    m_app->m_pDataAccess = own;
}

TEST_F(StatisticsDialogs, RecordStatisticsPerTopLevelUnit) {
    WriteLocalAccessIni("18");
    StartWithStatistics();
    // As a refresh leaves them: TJBGL naming one table of awards.
    ASSERT_EQ(m_app->DropStatisticsTables(), "");
    EXPECT_TRUE(
        m_app->m_pDataAccess->Execute("create table LSB_HJQK (LSID varchar(40), RID varchar(40), WID varchar(40))"));
    EXPECT_TRUE(m_app->m_pDataAccess->Execute(
        "insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) values ('g','LSB_HJQK','获奖情况',1,'SJ','时间',8,0)"));
    // The third award belongs to x, who is no person in the tree, and must not turn up in any
    // count.
    EXPECT_TRUE(
        m_app->m_pDataAccess->Execute("insert into LSB_HJQK values ('1','p1','w'), ('2','p1','w'), ('3','x','w')"));
    Command(cmd::kStatAwardsPetitionsPunishments, {[this](ui::Dialog& dialog) {
                auto& d = static_cast<CDlgStatRecords&>(dialog);
                EXPECT_EQ(Column(d.m_listUnits, 3), (std::vector<std::string>{"市纪委", "市监委", "合计"}));
                EXPECT_EQ(Column(d.m_listUnits, 4), (std::vector<std::string>{"3", "1", "4"}));
                // Column 5 counts persons, not records: 张三 has two awards but adds 1 here, while
                // the person list below shows his 2.
                EXPECT_EQ(Column(d.m_listUnits, 5), (std::vector<std::string>{"1", "0", "1"}));
                EXPECT_EQ(Column(d.m_listPersons, 7), (std::vector<std::string>{"2", "0", "0", "2"}));
                d.show();
                QApplication::processEvents();
                SaveStatScreen(d, "records");
                // The total row changes nothing; the only-units box hides 市监委.
                ClickRow(d.m_listUnits, 2);
                EXPECT_EQ(d.m_listPersons.GetItemCount(), 4);
                QTest::mouseClick(d.GetDlgItem(CDlgStatRecords::kUnitsOnly), Qt::LeftButton);
                // With one unit left there is no total row either; the person list behaves the
                // same way when it is cut down to 张三.
                EXPECT_EQ(Column(d.m_listUnits, 3), (std::vector<std::string>{"市纪委"}));
                QTest::mouseClick(d.GetDlgItem(CDlgStatRecords::kPersonsOnly), Qt::LeftButton);
                EXPECT_EQ(Column(d.m_listPersons, 3), (std::vector<std::string>{"张三"}));
                ClickRow(d.m_listPersons, 0);
                EXPECT_EQ(Tree()->GetSelectedNode()->ID, "p1");
            }});
    ASSERT_FALSE(m_dialogs.Runs().empty());
    EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_STAT_RECORDS);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(StatisticsDialogs, TheSearchFindsAndSelectsPersons) {
    StartWithStatistics();
    // The search is started through a stored function, and calling an empty one would throw, so
    // the test stops here if none is set.
    ASSERT_TRUE(MainWindowTest::Dialogs().runMoreSearch);
    m_dialogs.QueueScript([this](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMoreSearch&>(dialog);
        // The dialog is not shown yet, so isVisible would be false for every control; isVisibleTo
        // asks whether the control would appear along with the dialog.
        EXPECT_FALSE(d.GetDlgItem(CDlgMoreSearch::kCardKind)->isVisibleTo(&d)) << "edition 18 only";
        d.OnSearch();
        EXPECT_EQ(d.m_listResults.GetItemCount(), 4) << "no condition: everyone";
        d.m_boxes[1].setText("科员");
        d.SetDlgItemText(1174, "30");
        Press(d, CDlgMoreSearch::kSearch);
        // The two conditions together leave the two 科员 born in 1980; 李四 fails on rank, and so does
        // 赵六, whose rank is empty.
        EXPECT_EQ(Column(d.m_listResults, 3), (std::vector<std::string>{"张三", "王五"}));
        d.resize(900, 520);
        d.show();
        QApplication::processEvents();
        SaveStatScreen(d, "search");
        ClickRow(d.m_listResults, 1);
        EXPECT_EQ(Tree()->GetSelectedNode()->ID, "p3");
        Press(d, CDlgMoreSearch::kClear);
        EXPECT_EQ(d.m_boxes[1].text(), "");
        EXPECT_EQ(d.m_listResults.GetItemCount(), 2) << "the results stay until the next search";
    });
    MainWindowTest::Dialogs().runMoreSearch(*Frame());
    // Edition 18: the card conditions show; without the statistics table nobody is found.
    m_app->m_iAppType = 18;
    // The edition has changed on the running program, so the dialog is opened a second time, with
    // a script of its own queued first.
    m_dialogs.QueueScript([](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMoreSearch&>(dialog);
        EXPECT_TRUE(d.GetDlgItem(CDlgMoreSearch::kTreatment)->isVisibleTo(&d));
        d.GetDlgItemAs<QComboBox>(CDlgMoreSearch::kTreatment)->setCurrentIndex(3);
        d.OnSearch();
        EXPECT_EQ(d.m_listResults.GetItemCount(), 0);
    });
    MainWindowTest::Dialogs().runMoreSearch(*Frame());
    ASSERT_EQ(m_dialogs.Runs().size(), 2u);
    EXPECT_EQ(m_dialogs.Runs().back().templateId, IDD_DLG_MORE_SEARCH);
}

} // namespace
