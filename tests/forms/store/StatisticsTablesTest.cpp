/*
 * Runs blocks of form data through the statistics tables in a real database and checks the tables,
 * definition rows and error texts that come out. AddStatTable puts a block on a list, and then the
 * list takes one of two roads. CollectStatistics writes an archive at once, while
 * PrepareStatistics adds its insert statements to a vector that the caller runs later as a batch.
 * Both depend on TJBGL, the table of definitions, so the fixture calls DropStatisticsTables first
 * to have it present and empty. CountingDb wraps the fixture's database to count how often TJBGL
 * is asked.
 */
#include "../templates/TemplateDatabase.h"

#include "forms/store/StatisticsTables.h"

#include <gtest/gtest.h>

namespace {

using forms::BlockRows;
using forms::StatisticsList;

// A block as a form hands it over: widths, text formats, headings, then the data rows.
BlockRows Block(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                const std::vector<std::string>& widths = {}) {
    // The order of the pushes is the block's format: row 0 widths, row 1 text formats, row 2
    // headings, data from row 3 on. Five headings without widths give five times "20" and five
    // times "37", so the first three rows have equal lengths.
    BlockRows block;
    block.push_back(widths.empty() ? std::vector<std::string>(headings.size(), "20") : widths);
    block.push_back(std::vector<std::string>(headings.size(), "37"));
    block.push_back(headings);
    for (const auto& row : rows) {
        block.push_back(row);
    }
    return block;
}

// The table's columns are named from the initials of these headings, so 时间 becomes SJ and 获奖名称
// becomes HJMC. The tests' SQL relies on those names, and a changed heading changes the column it
// must ask for.
const std::vector<std::string> kAwardHeadings = {"时间", "获奖名称", "获奖原因", "奖励机关", "文号"};

class StatisticsTables : public templatetest::TemplateDatabase {
protected:
    // As every refresh does, TJBGL is made first.
    void SetUp() override {
        // The base fixture has to come first because the next line already uses m_db. If the drop
        // reports an error, the fatal assertion in SetUp keeps the test body from running on a
        // half-made database.
        TemplateDatabase::SetUp();
        ASSERT_EQ(forms::DropStatisticsTables(m_db, kDbJet), "");
    }
    // Takes the direct road for one block: a list of its own, written at once for the fixed person
    // P1. An empty result means success; otherwise it is the error text, which tests compare or
    // search.
    std::string Collect(const std::string& name, const BlockRows& block, const std::string& wid = "W1") {
        StatisticsList list;
        forms::AddStatTable(list, name, block);
        return forms::CollectStatistics(m_db, kDbJet, list, "P1", wid);
    }
    // Returns an empty list for a table that does not exist, so the tests also use it to ask
    // whether a table is there.
    std::vector<std::string> Columns(const std::string& table) {
        std::vector<std::string> tables, owners, columns;
        m_db.GetSchema(tables, owners, columns, "'" + table + "'");
        return columns;
    }
    // SQLite keeps the text of the create statement but does not enforce VARCHAR lengths, so the
    // declared widths are checked in this text and not by storing long values.
    std::string CreateStatement(const std::string& table) {
        return Value("select sql from sqlite_master where type='table' and name='" + table + "'");
    }
};

TEST_F(StatisticsTables, AwardsOfTheFirstArchiveMakeTheirTableDefinitionsAndRows) {
    const BlockRows awards =
        Block(kAwardHeadings, {{"2020", "先进", "表现好", "市委", "1号"}, {"2021", "优秀", "成绩", "省委", "2号"}});
    ASSERT_EQ(Collect("获奖情况", awards), "");
    // LSID, RID and WID stand before the columns made from the headings, and 获奖名称 therefore ends
    // up as the fifth column although it is the second heading.
    EXPECT_EQ(Columns("LSB_HJQK"),
              (std::vector<std::string>{"LSID", "RID", "WID", "SJ", "HJMC", "HJYY", "JLJG", "WH"}));
    EXPECT_EQ(Column("select xh from TJBGL where bm='LSB_HJQK' order by xh"),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The row with xh 2 describes the second heading: its block title, column name, original
    // heading, the "20" from the block's width row and the "37" from its format row.
    EXPECT_EQ(Row("select bzym,zdm,zdzym,kd,dqfs from TJBGL where xh=2"),
              (std::vector<std::string>{"获奖情况", "HJMC", "获奖名称", "20", "37"}));
    EXPECT_EQ(Column("select hjmc from LSB_HJQK where rid='P1' and wid='W1' order by sj"),
              (std::vector<std::string>{"先进", "优秀"}));

    // A second archive with the same block adds rows only.
    ASSERT_EQ(Collect("获奖情况", Block(kAwardHeadings, {{"2022", "标兵", "", "", ""}}), "W2"), "");
    // Definitions belong to the table and not to the archive, so the count stays at the five
    // headings while the data rows grow from two to three.
    EXPECT_EQ(Value("select count(*) from TJBGL"), "5");
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "3");
    EXPECT_EQ(Value("select hjmc from LSB_HJQK where wid='W2'"), "标兵");
}

TEST_F(StatisticsTables, BlocksWithoutDataRowsAreNotHandedOver) {
    StatisticsList list;
    forms::AddStatTable(list, "获奖情况", Block(kAwardHeadings, {}));
    // A block of only widths, formats and headings is left out by AddStatTable itself. Collecting
    // the empty list then succeeds and creates neither a table nor a definition.
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(forms::CollectStatistics(m_db, kDbJet, list, "P1", "W1"), "");
    EXPECT_TRUE(Columns("LSB_HJQK").empty());
    EXPECT_EQ(Value("select count(*) from TJBGL"), "0");
}

TEST_F(StatisticsTables, NamesComeFromInitialsKeptToSafeCharacters) {
    EXPECT_EQ(forms::StatisticsTableName("三卡预警情况"), "LSB_SKYJQK");
    EXPECT_EQ(forms::StatisticsTableName("党纪政纪处分情况"), "LSB_DJZJCFQK");
    // Repeated initials are numbered from the second on, so three headings giving SJ become SJ,
    // SJ_2 and SJ_3. Headings that give no usable name get C and their one-based position. RID is
    // already taken by the fixed column and becomes RID_2, whereas lower-case wid gets the
    // positional name C2.
    const struct {
        std::vector<std::string> headings;
        std::vector<std::string> names;
    } cases[] = {
        {{"时间", "事件", "时节"}, {"SJ", "SJ_2", "SJ_3"}},
        {{"A';DROP TABLE AD01;--"}, {"ADROPTABLEAD01"}},
        {{"", "2020年", "%%"}, {"C1", "C2", "C3"}},
        {{"RID", "wid"}, {"RID_2", "C2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::StatisticsColumnNames(c.headings), c.names) << c.headings.front();
    }
    for (const char* name : {"LSB_HJQK", "LSB_A_1"}) {
        EXPECT_TRUE(forms::IsStatisticsTableName(name)) << name;
    }
    // Each name breaks the rule in its own way: no LSB_ prefix, nothing after the prefix, lower
    // case, a semicolon, and a space. Digits and further underscores are allowed, as LSB_A_1 shows
    // above.
    for (const char* name : {"AD01", "LSB_", "lsb_hjqk", "LSB_X;drop table AD01", "LSB_HJ QK"}) {
        EXPECT_FALSE(forms::IsStatisticsTableName(name)) << name;
    }
}

TEST_F(StatisticsTables, WidthsBecomeTextColumnsOfTenTimesThePercentAtMost255) {
    ASSERT_EQ(Collect("获奖情况", Block({"时间", "获奖名称"}, {{"2020", "先进"}}, {"8", "30"})), "");
    const std::string create = CreateStatement("LSB_HJQK");
    // A width of 8 gives 8 × 10 = 80, while 30 would give 300 and is held at 255.
    EXPECT_NE(create.find("SJ VARCHAR(80)"), std::string::npos) << create;
    EXPECT_NE(create.find("HJMC VARCHAR(255)"), std::string::npos) << create;
    // TJBGL keeps the widths as the form gave them, not the multiplied and limited column lengths.
    EXPECT_EQ(Column("select kd from TJBGL order by xh"), (std::vector<std::string>{"8", "30"}));
}

TEST_F(StatisticsTables, OutsideTextIsQuotedAndCannotReachOtherTables) {
    // Counted before collecting, because the heading and a text of the block both carry SQL aimed
    // at AD01; the count must be the same afterwards.
    const std::string before = Value("select count(*) from AD01");
    const BlockRows block = Block({"时间", "A';DROP TABLE AD01;--", "事件"},
                                  {{"O'Brien", "x');delete from AD01;--", "y"}, {"2020", "a", "b", "extra", "texts"}});
    ASSERT_EQ(Collect("廉政谈话情况", block), "");
    EXPECT_EQ(Value("select count(*) from AD01"), before);
    // The heading's punctuation and spaces are gone from the column name, and 事件 becomes SJ_2
    // because 时间 already holds SJ. The second row has five texts for three headings, and its two
    // surplus texts make no column.
    EXPECT_EQ(Columns("LSB_LZTHQK"), (std::vector<std::string>{"LSID", "RID", "WID", "SJ", "ADROPTABLEAD01", "SJ_2"}));
    EXPECT_EQ(Row("select sj,adroptablead01 from LSB_LZTHQK where sj_2='y'"),
              (std::vector<std::string>{"O'Brien", "x');delete from AD01;--"}));
    // The heading itself is kept unaltered in TJBGL, so what a reader sees is the original text
    // although the column name was reduced.
    EXPECT_EQ(Value("select zdzym from TJBGL where zdm='ADROPTABLEAD01'"), "A';DROP TABLE AD01;--");
    EXPECT_EQ(Value("select count(*) from LSB_LZTHQK"), "2");
}

TEST_F(StatisticsTables, DroppingRemovesStatisticsTablesOnlyAndMakesTJBGLAgain) {
    ASSERT_EQ(Collect("获奖情况", Block(kAwardHeadings, {{"2020", "先进", "", "", ""}})), "");
    // A definition row whose table is not a statistics table is never dropped, nor written to.
    ASSERT_TRUE(m_db.Execute("insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) "
                             "values ('X','AD01','信访反映情况',1,'MC','姓名',10,0)"));
    // The table name for a known block title is taken from its TJBGL row, here AD01, and checked
    // before use. That is why the error names AD01 and not the name made from the title's
    // initials.
    EXPECT_EQ(Collect("信访反映情况", Block({"姓名"}, {{"张三"}})), "统计表名称无效：AD01");
    const std::string persons = Value("select count(*) from AD01");

    ASSERT_EQ(forms::DropStatisticsTables(m_db, kDbJet), "");
    EXPECT_TRUE(Columns("LSB_HJQK").empty());
    EXPECT_FALSE(Columns("AD01").empty());
    EXPECT_EQ(Value("select count(*) from AD01"), persons);
    EXPECT_EQ(Value("select count(*) from TJBGL"), "0");
    EXPECT_FALSE(Columns("TJBGL").empty());

    // Without TJBGL the drop only makes it again.
    ASSERT_TRUE(m_db.Execute("drop table TJBGL"));
    ASSERT_EQ(forms::DropStatisticsTables(m_db, kDbJet), "");
    EXPECT_FALSE(Columns("TJBGL").empty());
}

TEST_F(StatisticsTables, AFailingBlockStopsTheArchiveAndKeepsEarlierBlocks) {
    StatisticsList list;
    forms::AddStatTable(list, "获奖情况", Block(kAwardHeadings, {{"2020", "先进", "", "", ""}}));
    forms::AddStatTable(list, "信访反映情况", Block({"时间"}, {{"2021"}}));
    // A table of that name in the way makes the create statement fail.
    ASSERT_TRUE(m_db.Execute("create table LSB_XFFYQK (X VARCHAR(10))"));
    // LSB_XFFYQK exists but TJBGL has no row for its block, so the collect tries to create it and
    // fails. The first block was already written and stays, and the failed block leaves no
    // definition that would point to an unusable table.
    const std::string error = forms::CollectStatistics(m_db, kDbJet, list, "P1", "W1");
    EXPECT_NE(error.find("错误原因"), std::string::npos) << error;
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "1");
    EXPECT_EQ(Value("select count(*) from TJBGL where bzym='信访反映情况'"), "0");
}

// The prepared rows of a refresh go in as one batch; a refused batch keeps nothing and is written again archive by
// archive, so that each archive that fails is told and the others' rows are kept.
TEST_F(StatisticsTables, ARefusedBatchIsWrittenAgainArchiveByArchiveTellingEachFailure) {
    // The table is made by hand since only the writing is tested here. The trigger refuses rows
    // whose WID begins with BAD, so an archive's name decides whether it fails.
    ASSERT_TRUE(m_db.Execute("create table LSB_T (LSID VARCHAR(40), WID VARCHAR(40))"));
    ASSERT_TRUE(m_db.Execute("create trigger refuse before insert on LSB_T when new.WID like 'BAD%' "
                             "begin select raise(abort, 'refused'); end"));
    const auto rows = [](const std::string& wid) {
        return std::vector<std::string>{"insert into LSB_T values ('1','" + wid + "')",
                                        "insert into LSB_T values ('2','" + wid + "')"};
    };
    forms::StatisticsWriteFailures errors;
    // An archive without statements is allowed among the others, and the four rows are 2 + 0 + 2.
    EXPECT_TRUE(forms::WritePreparedStatistics(m_db, {rows("W1"), {}, rows("W2")}, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Value("select count(*) from LSB_T"), "4");
    EXPECT_FALSE(forms::WritePreparedStatistics(m_db, {rows("W3"), rows("BAD1"), rows("W4"), rows("BAD2")}, errors));
    ASSERT_EQ(errors.size(), 2u);
    // Each failure carries the archive's zero-based place in the list handed over: W3 is 0, BAD1
    // is 1, W4 is 2 and BAD2 is 3. Callers can use it to find the archive that failed.
    EXPECT_EQ(errors[0].first, 1u);
    EXPECT_EQ(errors[1].first, 3u);
    EXPECT_NE(errors[0].second.find("refused"), std::string::npos) << errors[0].second;
    EXPECT_EQ(Value("select group_concat(WID) from (select distinct WID from LSB_T order by WID)"), "W1,W2,W3,W4");
}

// A block that comes with its headings in another order than the archive before: each text goes to the column of
// its own heading, not to the one the heading held before.
TEST_F(StatisticsTables, PreparedRowsFollowEachArchivesOwnHeadings) {
    // One cache and one statement list serve all three archives, as the second archive can only be
    // misplaced if the heading order of the first is remembered. Following the first order would
    // yield 优秀=2021 instead of 2021=优秀.
    forms::StatisticsTableCache tables;
    std::vector<std::string> statements;
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> archives = {
        {{"时间", "获奖名称"}, {"2020", "先进"}},
        {{"获奖名称", "时间"}, {"优秀", "2021"}},
        {{"时间", "获奖名称"}, {"2022", "标兵"}},
    };
    for (const auto& [headings, row] : archives) {
        StatisticsList list;
        forms::AddStatTable(list, "获奖情况", Block(headings, {row}));
        ASSERT_EQ(forms::PrepareStatistics(m_db, kDbJet, list, "P1", "W1", statements, tables), "");
    }
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;
    EXPECT_EQ(Column("select SJ || '=' || HJMC from LSB_HJQK order by SJ"),
              (std::vector<std::string>{"2020=先进", "2021=优秀", "2022=标兵"}));
}

// The database as the refresh sees it, counting the questions put to TJBGL.
class CountingDb : public CDataAccess {
public:
    // The wrapped database is held by reference and must outlive this object.
    explicit CountingDb(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return Pass(m_inner.OpenRecordset(sql, rs));
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        return Pass(m_inner.ExecuteBatch(statements));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return Pass(m_inner.Execute(sql)); }

public:
    std::string QueryValue(std::string sql) override {
        // Only statements that come through QueryValue are counted, and one counts when its text
        // contains TJBGL.
        lookups += sql.find("TJBGL") != std::string::npos ? 1 : 0;
        return m_inner.QueryValue(sql);
    }
    int lookups = 0;

private:
    // The argument is evaluated first, so the inner call has finished when its error text is
    // copied. Code that reads m_strError from the wrapper then sees the inner database's message.
    bool Pass(bool ok) {
        m_strError = m_inner.m_strError;
        return ok;
    }
    CDataAccess& m_inner;
};

// The refresh writes many archives' rows together: an archive whose later block fails adds none of its
// rows, and TJBGL is asked once per block in a run.
TEST_F(StatisticsTables, PreparedArchivesStandOrFallWholeAndLookUpEachTableOnce) {
    CountingDb db(m_db);
    forms::StatisticsTableCache tables;
    std::vector<std::string> statements;
    for (const std::string wid : {"W1", "W2", "W3"}) {
        StatisticsList list;
        forms::AddStatTable(list, "获奖情况", Block(kAwardHeadings, {{"2020", "先进", "", "", ""}}));
        ASSERT_EQ(forms::PrepareStatistics(db, kDbJet, list, "P1", wid, statements, tables), "");
    }
    // One statement for each archive's single data row: creating the table and its definitions is
    // not put on the list. The one lookup comes from the first archive, and the cache answers for
    // W2 and W3.
    EXPECT_EQ(statements.size(), 3u);
    EXPECT_EQ(db.lookups, 1);

    StatisticsList failing;
    forms::AddStatTable(failing, "获奖情况", Block(kAwardHeadings, {{"2021", "优秀", "", "", ""}}));
    forms::AddStatTable(failing, "信访反映情况", Block({"时间"}, {{"2021"}}));
    ASSERT_TRUE(m_db.Execute("create table LSB_XFFYQK (X VARCHAR(10))"));
    EXPECT_NE(forms::PrepareStatistics(db, kDbJet, failing, "P1", "W4", statements, tables), "");
    // The first block of W4 is good by itself, but its insert must not remain on the list once the
    // second block fails. CollectStatistics differs here, as it keeps the earlier blocks.
    EXPECT_EQ(statements.size(), 3u) << "no row of the failing archive";
    ASSERT_TRUE(m_db.ExecuteBatch(statements)) << m_db.m_strError;
    EXPECT_EQ(Column("select wid from LSB_HJQK order by wid"), (std::vector<std::string>{"W1", "W2", "W3"}));
}

} // namespace
