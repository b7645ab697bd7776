/*
 * Checks the archive page from its SQL to what it shows. The first tests need no database: they
 * compare the list statement, the grouping of rows, the column positions and the visibility of
 * links with fixed expectations. The others put records into a private copy of the database, load,
 * delete or submit them through the page's functions, and read the tables again. Statements are
 * built apart from their execution, so a batch can be compared as text or run as one unit.
 */
#include "ArchiveDatabase.h"

#include "archive/page/ArchiveRows.h"
#include "archive/page/LinkRule.h"
#include "archive/page/PageLayout.h"
#include "archive/page/PageStatements.h"
#include "platform/ui/core/WorkMonitor.h"

namespace {

using namespace archive;

TEST(ArchivePageRows, TheStatementFollowsTheSortOrderAndTheBackend) {
    // The person's id P'1 appears with its quote doubled. The literal is left open here, because
    // each tail below begins with the quote that closes it.
    const std::string head = "select WJM,NF,TID,WID,lrr,qsrq,zzrq,sbrq,sbzt,zt,bz,lx\tFROM AD02  where rid='P''1";
    const std::string jet = head + "' and tid<>'TMP00000-0000-0000-0000-0000000SCFQK'";
    // In SQL a NULL tid compared with <> is not true, so the plain form drops such a row from the
    // list. The server form turns NULL into an empty text first and keeps it.
    const std::string sqlServer = head + "' and isnull(tid,'')<>'TMP00000-0000-0000-0000-0000000SCFQK'";
    const struct {
        int order;
        bool server;
        std::string expected;
    } cases[] = {
        {1, false, jet + " order by NF desc,wjm"},
        {2, false, jet + " order by wjm"},
        {3, false, jet + " order by qsrq"},
        {4, true, sqlServer + " order by zzrq"},
        {0, false, jet},
        {9, true, sqlServer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArchiveListStatement("P'1", c.server, c.order), c.expected) << c.order;
    }
}

// Joins id and group into one text, so a single comparison checks both the order of the rows and
// the heading each falls under.
std::vector<std::string> Labels(const std::vector<ArchiveRow>& rows) {
    std::vector<std::string> labels;
    for (const auto& r : rows) {
        labels.push_back(r.strWID + ":" + r.strGroup);
    }
    return labels;
}

TEST(ArchivePageRows, MainVolumesComeFirstReversedAndTheRestByYearOrAsSupplements) {
    const auto build = [](int order) {
        std::vector<ArchiveRow> rows;
        const std::pair<const char*, const char*> input[] = {
            {"a", "2021-05-01"}, {"正卷一", "2020-01-01"}, {"b", "2019-02-03"}, {"正卷二", "2022-01-01"}, {"c", "20"}};
        int n = 0;
        // The ids follow the input order, 1 to 5, so the expected labels show where each row was
        // moved.
        for (const auto& [name, date] : input) {
            ArchiveRow r;
            r.strWID = std::to_string(++n);
            r.strWJM = name;
            r.strQSRQ = date;
            AddArchiveRow(rows, r, order);
        }
        return Labels(rows);
    };
    // Row 2 is the first main volume and goes to the front; row 4 comes later and goes before it,
    // giving 4, 2. The others keep their input order 1, 3, 5 in both sortings, even though 2019
    // stands before the undated row. The date "20" is too short to give a year, so row 5 has an
    // empty group.
    EXPECT_EQ(build(kSortByYear), (std::vector<std::string>{"4:正卷", "2:正卷", "1:2021", "3:2019", "5:"}));
    EXPECT_EQ(build(kSortByName), (std::vector<std::string>{"4:正卷", "2:正卷", "1:附卷", "3:附卷", "5:附卷"}));
}

TEST(ArchivePageRows, PenaltyParticularsNeedExactlyFiveParts) {
    PenaltyRow row;
    // An empty part still counts: the two bars side by side give an empty authority and leave five
    // parts in all.
    SplitPenaltyParticulars("2020-01|警告|违纪||纪委", row);
    EXPECT_EQ(row.strTime + "/" + row.strSanction + "/" + row.strReason + "/" + row.strAuthority + "/" + row.strDocNo,
              "2020-01/警告/违纪//纪委");
    // Four parts are refused as a whole. The row still holds the fields of the first call, so the
    // empty result also proves that old values are cleared.
    SplitPenaltyParticulars("2020-01|警告|违纪|纪委", row);
    EXPECT_EQ(row.strTime + row.strSanction + row.strReason + row.strAuthority + row.strDocNo, "");
}

TEST(ArchivePageLayout, ColumnsFollowWidthRightsAndMode) {
    // Width 1021 leaves 1000 for the tables.
    const PageColumns editor = CalcPageColumns(1021, 0, true, true, 3, 2);
    // The 3 archive rows and 2 penalty rows add 24 each to a fixed 239, which makes 359.
    EXPECT_EQ(editor.scrollHeight, 5 * 24 + 239);
    // The arrays hold column edges, one more than there are columns, so two equal neighbours mean
    // a column of no width. Each table runs from 10 to 1010.
    EXPECT_EQ(editor.basic, (std::array<int, 9>{10, 80, 180, 280, 390, 490, 600, 790, 1010}));
    EXPECT_EQ(editor.archive, (std::array<int, 12>{10, 65, 425, 545, 545, 630, 725, 810, 860, 910, 960, 1010}));
    EXPECT_EQ(editor.penalty, (std::array<int, 8>{10, 118, 370, 559, 730, 910, 960, 1010}));

    const PageColumns local = CalcPageColumns(1021, 0, true, false, 0, 0);
    EXPECT_EQ(local.archive[11], local.archive[10]); // no submit column outside network mode
    // The submit column took 50, from 960 to 1010. Without it the name column gets that space, and
    // its right edge moves from 425 to 475.
    EXPECT_EQ(local.archive[2], 475);

    const PageColumns reader = CalcPageColumns(1021, 0, false, true, 0, 0);
    EXPECT_EQ(reader.archive[8], reader.archive[11]); // only "查阅"
    EXPECT_EQ(reader.penalty[5], reader.penalty[7]);  // no link columns
    EXPECT_EQ(reader.penalty[5], 1010);

    // At this width the other columns leave nothing for the name, so its two edges meet.
    const PageColumns narrow = CalcPageColumns(300, 0, true, true, 0, 0);
    EXPECT_EQ(narrow.archive[2], narrow.archive[1]); // the name never gets a negative width
}

TEST(ArchivePageLinks, TheRuleHidesWhatTheUserMayNotDo) {
    // The default context stands for work outside network mode. The two network contexts differ in
    // the last unit alone: U1 is the same as the first one, U9 is another.
    LinkContext local;
    LinkContext client{true, "U1", "P1", "U1"};
    LinkContext otherUnit{true, "U1", "P1", "U9"};
    // Column 10 is the submit link. Outside network mode it shows just for a submitted record,
    // while in the own unit's network context it shows for one not yet submitted. A record
    // received by import has no such link in either context, yet keeps column 8 locally.
    // Submitting takes column 7 from the own unit, but column 9 stays for the other unit.
    const struct {
        int column;
        int state;
        const LinkContext& context;
        bool visible;
    } cases[] = {
        {3, kSubmitted, client, true},          {7, kNotSubmitted, local, true},
        {10, kNotSubmitted, local, false},      {10, kSubmitted, local, true},
        {10, kNotSubmitted, client, true},      {7, kSubmitted, client, false},
        {9, kSubmitted, otherUnit, true},       {10, kReceivedByImport, local, false},
        {10, kReceivedByImport, client, false}, {8, kReceivedByImport, local, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLinkVisible(c.column, c.state, c.context), c.visible) << c.column << "/" << c.state;
    }
    EXPECT_STREQ(SubmitLinkText(kSubmitted), "打回");
    EXPECT_STREQ(SubmitLinkText(kNotSubmitted), "提交");
}

// TEST_F takes its suite name from the fixture class, so the empty subclass gives these tests a
// suite of their own.
class ArchivePageDatabase : public archivetest::ArchiveDatabase {};

TEST_F(ArchivePageDatabase, LoadsBothListsOfThePerson) {
    Record("W1", "P1", "02.附表", ",tid,qsrq,sbzt,sbrq,zt,lx,nf", ",'T2','2021-03-04',1,'2021-05-05',2,3,2021");
    Record("W2", "P1", "01.领导干部廉政档案正卷", ",tid,qsrq,sbzt,sbrq", ",'T1','2020-01-01',2,'2020-02-02'");
    // This template id takes the record out of the archive list and into the penalties, where zdjh
    // is split into its five parts. W4 belongs to another person and must appear in neither list.
    Record("W3", "P1", "处分", ",tid,zdjh,lx", ",'TMP00000-0000-0000-0000-0000000SCFQK','2020|警告|违纪|纪委|1号',1");
    Record("W4", "P2", "别人");
    PageRows rows;
    ASSERT_TRUE(LoadArchiveRows(m_db, "P1", false, kSortByName, rows));
    ASSERT_EQ(Labels(rows.archives), (std::vector<std::string>{"W2:正卷", "W1:附卷"}));
    EXPECT_EQ(rows.archives[0].strSBRQ, "2020-02-02");
    // The row does have a date, 2021-05-05, but its state is 1; the date is shown for W2, whose
    // state is 2.
    EXPECT_EQ(rows.archives[1].strSBRQ, ""); // submitted, not received
    EXPECT_EQ(rows.archives[1].nLevel, 2);
    EXPECT_EQ(rows.archives[1].nKind, 3);
    EXPECT_EQ(rows.archives[1].nSBZT, kSubmitted);
    ASSERT_EQ(rows.penalties.size(), 1u);
    EXPECT_EQ(rows.penalties[0].strDocNo, "1号");
    EXPECT_EQ(rows.penalties[0].nKind, 1);
}

TEST_F(ArchivePageDatabase, DeletingAPetitionRecordLowersTheCountsOfItsYear) {
    const std::string petition = ",tid,nf,fs,zt";
    const std::string tid = std::string("'") + kPetitionTemplateId + "'";
    Record("X1", "P1", "信访", petition, "," + tid + ",2023,3,2");
    Record("X2", "P1", "信访", petition, "," + tid + ",2023,3,2");
    Record("X3", "P1", "信访", petition, "," + tid + ",2023,3,2");
    Record("X4", "P1", "信访", petition, "," + tid + ",2022,3,2");
    File("F1", "X1");
    File("F2", "X2");
    ArchiveRow row;
    row.strWID = "X1";
    row.strTID = kPetitionTemplateId;
    row.strNF = "2023";
    // The limit is 3. Removing X1 lowers fs from 3 to 2 on X2 and X3, which is below the limit, so
    // their zt falls from 2 to 0. X4 is of 2022 and keeps 3:2. Of the files, just the one
    // belonging to X1 goes.
    ASSERT_TRUE(m_db.ExecuteBatch(DeleteArchiveBatch(row, "P1", {true, 3})));
    EXPECT_EQ(Column("select wid||':'||fs||':'||zt from ad02 order by wid"),
              (std::vector<std::string>{"X2:2:0", "X3:2:0", "X4:3:2"}));
    EXPECT_EQ(Column("select id from ad03"), (std::vector<std::string>{"F2"}));

    // Warnings off: the counts go down, the levels stay; a year that is no plain year touches nothing.
    row.strWID = "X2";
    ASSERT_TRUE(m_db.ExecuteBatch(DeleteArchiveBatch(row, "P1", {false, 3})));
    EXPECT_EQ(Value("select fs||':'||zt from ad02 where wid='X3'"), "1:0");
    row.strWID = "X4";
    row.strNF = "2022 or 1=1";
    // Two statements remain and no update of the counts is among them. The batch is only built
    // here, not run.
    EXPECT_EQ(DeleteArchiveBatch(row, "P1", {true, 3}).size(), 2u);
}

TEST_F(ArchivePageDatabase, AFailingDeleteKeepsEverything) {
    Record("W1", "P1", "表");
    File("F1", "W1");
    // The trigger fires per deleted row, so F1 is needed for the failure to happen. It refuses the
    // file's delete alone; that the record survives too shows that both deletes succeed or fail
    // together.
    ASSERT_TRUE(m_db.Execute("create trigger keep before delete on ad03 begin select raise(abort, 'kept'); end"));
    ArchiveRow row;
    row.strWID = "W1";
    ui::NoWorkMonitor quiet;
    EXPECT_FALSE(DeleteArchive(m_db, row, "P1", {}, quiet));
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
    EXPECT_EQ(Value("select count(*) from ad03"), "1");
}

TEST_F(ArchivePageDatabase, SubmitAndReturnToggleTheState) {
    // Record pastes its text, so the stored id is W'1, the same as the row's id below. An update
    // that did not escape the quote would fail here.
    Record("W''1", "P1", "表", ",sbzt", ",0");
    ArchiveRow row;
    row.strWID = "W'1";
    ASSERT_TRUE(Submit(m_db, row));
    EXPECT_EQ(Value("select sbzt from ad02"), "1");
    // The direction of the change comes from the state in the row handed over, so the test sets it
    // to match the database before the second call.
    row.nSBZT = kSubmitted;
    ASSERT_TRUE(Submit(m_db, row));
    EXPECT_EQ(Value("select sbzt from ad02"), "0");
    row.nSBZT = kReceivedByImport;
    EXPECT_FALSE(CanSubmit(row));
    // A record received by import can be neither submitted nor returned: the call reports false
    // and the stored 0 stays.
    EXPECT_FALSE(Submit(m_db, row));
    EXPECT_EQ(Value("select sbzt from ad02"), "0");
    EXPECT_EQ(DeletePenaltyBatch("W'1"),
              (std::vector<std::string>{"delete from ad02 where wid='W''1'", "delete from ad03 where wid='W''1'"}));
}

} // namespace
