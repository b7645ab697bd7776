#include "tests/org/statistics/StatisticsFixture.h"

#include "org/statistics/AgeStatistics.h"
#include "org/statistics/CategoryStatistics.h"

#include <gtest/gtest.h>

namespace {

using stats::StatScope;
using stats::Summary;

struct Cell {
    std::string label;
    int count;
    std::string share;
};

std::vector<Cell> Cells(const Summary& s) {
    std::vector<Cell> cells;
    for (const auto& row : s.rows) {
        cells.push_back({row.label, row.count, row.share});
    }
    if (s.totalRow) {
        cells.push_back({"合计", s.total, ""});
    }
    return cells;
}

void ExpectCells(const Summary& s, const std::vector<Cell>& expected, const std::string& what) {
    const std::vector<Cell> cells = Cells(s);
    ASSERT_EQ(cells.size(), expected.size()) << what;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].label, expected[i].label) << what << " row " << i;
        EXPECT_EQ(cells[i].count, expected[i].count) << what << " row " << i;
        EXPECT_EQ(cells[i].share, expected[i].share) << what << " row " << i;
    }
}

class StatisticsCells : public ::testing::Test {
protected:
    stattest::StatisticsDb m_db;
    StatScope All() { return StatScope::All(); }
    StatScope Under(const std::string& unit) { return StatScope::Of(m_db.Subtree(unit)); }
};

// Every cell worked out by hand from the fixture's fifty persons.
TEST_F(StatisticsCells, CategoryPagesMatchTheHandWorkedTable) {
    struct Case {
        const char* what;
        int kind;
        std::string unit;
        std::vector<Cell> cells;
    };
    const std::vector<Case> cases = {
        {"rank, all",
         0,
         "",
         {{"县处级正职", 5, "10%"},
          {"正科级", 2, "4%"},
          {"副科级", 10, "20%"},
          {"科员", 28, "56%"},
          {"办事员", 2, "4%"},
          {"未定职公务员", 1, "2%"},
          {"", 2, "4%"},
          {"合计", 50, ""}}},
        // 5, 2, 2, 1, 2 of 12: floors 41, 16, 16, 8, 16; the three points left go to the later rows of
        // the equal remainders.
        {"rank, 二局",
         0,
         "U2",
         {{"县处级正职", 5, "41%"},
          {"正科级", 2, "17%"},
          {"办事员", 2, "17%"},
          {"未定职公务员", 1, "8%"},
          {"", 2, "17%"},
          {"合计", 12, ""}}},
        // "大专 " and NULL count nowhere.
        {"education, all",
         1,
         "",
         {{"硕士研究生", 5, "11%"}, {"大学本科", 30, "65%"}, {"大专", 10, "22%"}, {"其他", 1, "2%"}, {"合计", 46, ""}}},
        {"politics, 三局", 2, "U3", {{"民盟", 8, "100%"}}},
        {"state, all", 3, "", {{"在职", 32, "64%"}, {"调离", 8, "16%"}, {"退休", 10, "20%"}, {"合计", 50, ""}}},
        {"rank, unit outside the tree", 0, "nowhere", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const StatScope scope = c.unit.empty() ? All() : (c.unit == "nowhere" ? StatScope::Of({}) : Under(c.unit));
        ExpectCells(stats::ComputeCategory(m_db.Db(), c.kind, scope, error), c.cells, c.what);
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST_F(StatisticsCells, AgeBandsAcrossTheTurnOfTheYear) {
    std::string error;
    // The clock at 2013-12-31 23:59:59 and at 2014-01-01 00:00:00.
    ExpectCells(stats::ComputeAges(m_db.Db(), All(), 2013, error),
                {{"未知", 3, "6%"},
                 {"28以下", 10, "20%"},
                 {"35以下", 31, "62%"},
                 {"40以下", 31, "62%"},
                 {"50以下", 42, "84%"},
                 {"60以下", 48, "96%"},
                 {"47以上(女)", 1, "2%"},
                 {"52以上(男)", 6, "12%"}},
                "2013");
    ExpectCells(stats::ComputeAges(m_db.Db(), All(), 2014, error),
                {{"未知", 2, "4%"},
                 {"28以下", 9, "18%"},
                 {"35以下", 30, "60%"},
                 {"40以下", 31, "62%"},
                 {"50以下", 42, "84%"},
                 {"60以下", 48, "96%"},
                 {"47以上(女)", 1, "2%"},
                 {"52以上(男)", 6, "12%"}},
                "2014");
    ExpectCells(stats::ComputeAges(m_db.Db(), Under("U2a"), 2013, error),
                {{"未知", 3, "43%"},
                 {"28以下", 2, "29%"},
                 {"35以下", 3, "43%"},
                 {"40以下", 3, "43%"},
                 {"50以下", 4, "57%"},
                 {"60以下", 5, "71%"},
                 {"47以上(女)", 1, "14%"},
                 {"52以上(男)", 1, "14%"}},
                "综合处 2013");
    EXPECT_EQ(error, "");
}

TEST_F(StatisticsCells, AgeDetailsListTheBandInBirthDateOrder) {
    // The unknown band lists the person born next year too, with "未知".
    stats::QueryRows unknown = stats::QueryAgePersons(m_db.Db(), Under("U2a"), 0, 2013);
    ASSERT_EQ(unknown.rows.size(), 3u);
    EXPECT_EQ(unknown.rows[0][0], "e6"); // "196" < "2014-01-01" < "不详"
    EXPECT_EQ(unknown.rows[1][0], "e5");
    EXPECT_EQ(unknown.rows[2][0], "e7");
    for (const auto& row : unknown.rows) {
        EXPECT_EQ(row[5], "未知");
    }
    // In a "以下" band the person born next year shows the age 0.
    stats::QueryRows young = stats::QueryAgePersons(m_db.Db(), Under("U2a"), 1, 2013);
    ASSERT_EQ(young.rows.size(), 2u);
    EXPECT_EQ(young.rows[0][0], "e1");
    EXPECT_EQ(young.rows[0][5], "28");
    EXPECT_EQ(young.rows[1][5], "0");
    // A woman of exactly 47 and a man of exactly 52 are in their bands.
    EXPECT_EQ(stats::QueryAgePersons(m_db.Db(), Under("U2a"), 6, 2013).rows.at(0)[0], "e3");
    EXPECT_EQ(stats::QueryAgePersons(m_db.Db(), Under("U2a"), 7, 2013).rows.at(0)[0], "e4");
}

TEST_F(StatisticsCells, CategoryDetailsTakeNullAndEmptyRanksTogether) {
    const auto empty = stats::QueryCategoryPersons(m_db.Db(), 0, All(), "", false);
    ASSERT_TRUE(empty.ok) << empty.error;
    ASSERT_EQ(empty.rows.size(), 2u);
    EXPECT_EQ(stats::CategoryCondition(0, ""), " AND (ZJ='' or ZJ is null)");
    // The total row lists everyone in scope, "大专 " included.
    EXPECT_EQ(stats::QueryCategoryPersons(m_db.Db(), 1, All(), "合计", true).rows.size(), 50u);
    EXPECT_EQ(stats::QueryCategoryPersons(m_db.Db(), 1, Under("U2"), "大学本科", false).rows.size(), 2u);
    // A value with a quote stays a value.
    EXPECT_TRUE(stats::QueryCategoryPersons(m_db.Db(), 1, All(), "x' or '1'='1", false).rows.empty());
}

TEST_F(StatisticsCells, PenaltiesByYearAndTheirRecords) {
    std::string error;
    ExpectCells(stats::ComputePenalties(m_db.Db(), All(), error),
                {{"", 1, ""}, {"2012", 1, ""}, {"2013", 2, ""}, {"合计", 4, ""}}, "all");
    ExpectCells(stats::ComputePenalties(m_db.Db(), Under("U2"), error),
                {{"2012", 1, ""}, {"2013", 1, ""}, {"合计", 2, ""}}, "二局");
    EXPECT_EQ(error, "");
    for (bool sqlServer : {false, true}) {
        // Listed where counted: the record at 23:30 on 31 December belongs to 2013.
        const auto y2013 = stats::QueryPenaltyRecords(m_db.Db(), All(), "2013", sqlServer);
        ASSERT_EQ(y2013.rows.size(), 2u) << y2013.error;
        EXPECT_EQ(y2013.rows[0][7], "A1");
        EXPECT_EQ(y2013.rows[1], (stats::TextRow{"U2a", "人e3", "2013-12-31", "警告", "迟到", "纪委", "文1", "e3"}));
    }
    // Four parts leave the five columns empty.
    const auto y2012 = stats::QueryPenaltyRecords(m_db.Db(), All(), "2012", false);
    ASSERT_EQ(y2012.rows.size(), 1u);
    EXPECT_EQ(y2012.rows[0][2], "");
    EXPECT_EQ(stats::QueryPenaltyRecords(m_db.Db(), All(), "", false).rows.size(), 1u) << "records without a date";
    EXPECT_TRUE(stats::QueryPenaltyRecords(m_db.Db(), All(), "合计", false).rows.empty());
    EXPECT_TRUE(stats::QueryPenaltyRecords(m_db.Db(), All(), "20'3", false).rows.empty());
    EXPECT_EQ(stats::PenaltyYearCondition("2013", true), "qsrq>='2013-1-1' and qsrq<'2014-1-1'");
    EXPECT_EQ(stats::PenaltyYearCondition("2013", false), "qsrq>=#2013-1-1# and qsrq<#2014-1-1#");
}

TEST_F(StatisticsCells, SubmissionCountsPersonsOnce) {
    std::string error;
    const auto all = stats::ComputeSubmission(m_db.Db(), All(), stattest::StatisticsDb::Catalogue(), 2013, error);
    ASSERT_EQ(all.size(), 3u);
    // T1: A1 twice and A2 are two persons; the record without a person counts nobody.
    EXPECT_EQ(all[0].submitted, 2);
    EXPECT_EQ(all[0].missing, 48);
    // T2: e1; the record filed under a unit is no person's.
    EXPECT_EQ(all[1].submitted, 1);
    EXPECT_EQ(all[1].missing, 49);
    // T3 has no record of 2013 and is listed all the same.
    EXPECT_EQ(all[2].submitted, 0);
    EXPECT_EQ(all[2].missing, 50);
    const auto u2 = stats::ComputeSubmission(m_db.Db(), Under("U2"), stattest::StatisticsDb::Catalogue(), 2013, error);
    EXPECT_EQ(u2[0].submitted, 0);
    EXPECT_EQ(u2[0].missing, 12);
    EXPECT_EQ(u2[1].submitted, 1);
    EXPECT_EQ(u2[1].missing, 11);
    EXPECT_EQ(error, "");
    // The two lists split the persons, also with a record whose person is NULL.
    const auto missing = stats::QuerySubmissionPersons(m_db.Db(), All(), "T1", 2013, false);
    const auto handed = stats::QuerySubmissionPersons(m_db.Db(), All(), "T1", 2013, true);
    EXPECT_EQ(missing.rows.size(), 48u) << missing.error;
    EXPECT_EQ(handed.rows.size(), 2u);
    EXPECT_EQ(stats::QuerySubmissionPersons(m_db.Db(), All(), "T1' or 'a'='a", 2013, true).rows.size(), 0u);
}

TEST_F(StatisticsCells, ArchiveKindsCountRecordsAndListThemNewestFirst) {
    std::string error;
    const auto all = stats::ComputeKinds(m_db.Db(), All(), stattest::StatisticsDb::Catalogue(), 2013, error);
    EXPECT_EQ(all[0].count, 4);
    EXPECT_EQ(all[1].count, 2);
    EXPECT_EQ(all[2].count, 0);
    // The record filed under the unit 综合处 is inside 二局's subtree.
    const auto u2 = stats::ComputeKinds(m_db.Db(), Under("U2"), stattest::StatisticsDb::Catalogue(), 2013, error);
    EXPECT_EQ(u2[0].count, 0);
    EXPECT_EQ(u2[1].count, 2);
    // A year without a record in scope lists no template at all; one record lists them all.
    EXPECT_TRUE(stats::ComputeKinds(m_db.Db(), Under("U1"), stattest::StatisticsDb::Catalogue(), 2012, error).empty());
    EXPECT_TRUE(stats::ComputeKinds(m_db.Db(), All(), stattest::StatisticsDb::Catalogue(), 2014, error).empty());
    EXPECT_EQ(stats::ComputeKinds(m_db.Db(), All(), stattest::StatisticsDb::Catalogue(), 2012, error).size(), 3u);
    const auto records = stats::QueryKindRecords(m_db.Db(), All(), "T1", 2013);
    ASSERT_EQ(records.rows.size(), 4u);
    EXPECT_EQ(records.rows[0][1], "s5");
    EXPECT_EQ(records.rows[0][0], "") << "no person: an empty name";
    EXPECT_EQ(records.rows[3][1], "s1");
    const auto years = stats::QueryArchiveYears(m_db.Db());
    ASSERT_EQ(years.rows.size(), 2u);
    EXPECT_EQ(years.rows[0][0], "2012");
    EXPECT_EQ(years.rows[1][0], "2013");
    EXPECT_FALSE(stats::ArchiveYear("2013 or 1=1"));
    EXPECT_EQ(*stats::ArchiveYear("2013"), 2013);
}

} // namespace
