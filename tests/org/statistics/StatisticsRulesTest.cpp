/*
 * Tests the counting rules of the statistics pages, first on values in memory and then against a
 * database. The early tests feed groups, birth dates, penalty dates and occurrence counts straight
 * to the functions that turn them into rows and shares. The later ones check how missing tables
 * are treated and that a scope too long for one statement gives the same results as no scope. For
 * that, CountingDb sits between the statistics code and the real database and records how many
 * statements pass and how many ids they carry.
 */
#include "tests/org/statistics/StatisticsFixture.h"

#include "org/statistics/AgeStatistics.h"
#include "org/statistics/ArchiveYearStatistics.h"
#include "org/statistics/CategoryStatistics.h"
#include "org/statistics/RecordStatistics.h"
#include "org/statistics/StatShares.h"
#include "forms/store/StatisticsTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(StatisticsShares, LargestRemaindersAddUpToAHundred) {
    struct Case {
        std::vector<int> counts;
        std::vector<int> shares;
    };
    // Thirteen threes and a one make 40. The shares rounded down add up to 13 x 7 + 2 = 93, which
    // leaves the seven points to hand out.
    std::vector<int> thirteenThrees(13, 3);
    thirteenThrees.push_back(1);
    const std::vector<Case> cases = {
        {{1, 1, 1}, {33, 33, 34}},
        // 7.5 each and 2.5: the seven points left go to the later rows of the equal remainders.
        {thirteenThrees, {7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 3}},
        {{4}, {100}},
        {{0, 0}, {0, 0}},
        {{}, {}},
        {{2, 1}, {67, 33}},
    };
    // The pair {2, 1} shows the plain case: 66.67 and 33.33 round down to 66 and 33, and the
    // missing point goes to the larger remainder. Counts that are all zero keep zero shares and
    // are not forced to a hundred.
    for (const Case& c : cases) {
        EXPECT_EQ(stats::LargestRemainderShares(c.counts), c.shares);
    }
    // A total of 0 gives 0 instead of a division by zero. Halves round up: 1 of 8 is 12.5 and
    // becomes 13.
    EXPECT_EQ(stats::RoundedShare(1, 0), 0);
    EXPECT_EQ(stats::RoundedShare(4, 10), 40);
    EXPECT_EQ(stats::RoundedShare(1, 8), 13);
}

TEST(StatisticsShares, CategoryRowsFromGroups) {
    // Values outside the list count nowhere; NULL and '' are one empty rank.
    const stats::Summary s = stats::CategoryCells(0, {{"科员", 1}, {"", 1}, {"厅局级正职", 1}, {"外星人", 5}, {"", 2}});
    // Rows follow the fixed order of the ranks, not that of the groups, so 厅局级正职 comes first
    // although it was passed third. The total is 1 + 1 + 3 = 5, without the five of 外星人.
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0].label, "厅局级正职");
    EXPECT_EQ(s.rows[2].label, "");
    EXPECT_EQ(s.rows[2].count, 3);
    EXPECT_EQ(s.total, 5);
    EXPECT_TRUE(s.totalRow);
    // A single row already is the total, so no total row is added.
    const stats::Summary one = stats::CategoryCells(3, {{"在职", 7}});
    EXPECT_EQ(one.rows.at(0).share, "100%");
    EXPECT_FALSE(one.totalRow);
    EXPECT_TRUE(stats::CategoryCells(1, {}).rows.empty());
}

TEST(StatisticsAges, BirthDatesAndBands) {
    struct Case {
        const char* birth;
        const char* sex;
        // Empty when the birth text does not give a year.
        std::optional<int> age; // in 2013
        // Band 0 is the unknown one, 1 to 5 are the nested limits 28, 35, 40, 50 and 60, 6 is
        // women from 47 and 7 is men from 52.
        std::vector<int> bands;
    };
    const std::vector<Case> cases = {
        {"", "男", std::nullopt, {0}},      {"196", "女", std::nullopt, {0}},
        {"不详", "女", std::nullopt, {0}},  {"abcd", "女", std::nullopt, {0}},
        {"1963.04", "女", 51, {5, 6}},      {"1963.04", "男", 51, {5}},
        {"1962", "男", 52, {5, 7}},         {"1967-01", "女", 47, {4, 5, 6}},
        {"1967-01", "", 47, {4, 5}},        {"2014", "男", 0, {0, 1, 2, 3, 4, 5}},
        {"2013", "男", 1, {1, 2, 3, 4, 5}},
    };
    // The age counts the birth year itself and ignores the month: 1963.04 gives 2013 - 1963 + 1 =
    // 51. Someone born in 2014 gets 0, which falls in the unknown band as well as in all five
    // upper limits.
    for (const Case& c : cases) {
        EXPECT_EQ(stats::AgeOf(c.birth, 2013), c.age) << c.birth;
        std::vector<int> bands;
        // Bands overlap, so all eight are tried and the whole list is compared.
        for (int b = 0; b < 8; ++b) {
            if (stats::InAgeBand(b, c.birth, c.sex, 2013)) {
                bands.push_back(b);
            }
        }
        EXPECT_EQ(bands, c.bands) << c.birth << " " << c.sex;
    }
    // Ten persons of whom four are 35 or younger: 40%.
    std::vector<stats::AgePerson> persons(6, {"1950", "男"});
    // In 2013 these four are 24 and the other six are 64.
    persons.insert(persons.end(), 4, {"1990", "女"});
    const stats::Summary s = stats::AgeCells(persons, 2013);
    // Nobody here has an unknown age, so that row is left out and 35以下 moves up to index 1.
    EXPECT_EQ(s.rows.at(1).label, "35以下");
    EXPECT_EQ(s.rows.at(1).share, "40%");
    // No total row, since a person can count in several bands and the rows do not add up to the
    // number of persons.
    EXPECT_FALSE(s.totalRow);
}

TEST(StatisticsPenalties, YearsAndRecordFields) {
    const stats::Summary s = stats::PenaltyYearCells({"2009-01-02", "2010-03-01", "2010-12-31 23:30:00"});
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1].label, "2010");
    // The record at 23:30 on the last day still belongs to 2010.
    EXPECT_EQ(s.rows[1].count, 2);
    EXPECT_TRUE(s.totalRow);
    EXPECT_FALSE(stats::PenaltyYearCells({"2010-01-01"}).totalRow);
    // Empty parts keep their place. A text with any other number of parts than five, such as the
    // six below, yields five empty fields.
    EXPECT_EQ(stats::PenaltyFields("a|b||d|e"), (std::vector<std::string>{"a", "b", "", "d", "e"}));
    EXPECT_EQ(stats::PenaltyFields("a|b|c|d|e|f"), std::vector<std::string>(5));
    EXPECT_EQ(stats::PenaltyYearCondition("", false), "qsrq is null");
    // A text that is not a four-digit year gives no condition at all, while the empty year above
    // asks for records without a date.
    EXPECT_EQ(stats::PenaltyYearCondition("201", false), "");
    EXPECT_EQ(stats::PenaltyYearCondition("2a13", true), "");
}

TEST(StatisticsRecords, UnitsCountPersonsOncePerGroup) {
    // One map per record title, from person id to number of records; the six titles are folded
    // into three groups.
    std::array<stats::OccurrenceCounts, 6> occurrences;
    occurrences[0] = {{"p1", 2}};
    occurrences[1] = {{"p2", 1}};
    occurrences[2] = {{"p1", 1}};           // 廉政谈话情况 is a penalty title
    occurrences[4] = {{"p1", 3}, {"x", 9}}; // x is no person of the tree
    const auto units = stats::RecordCells({{"甲", {"p1", "p2"}}, {"乙", {"p3"}}}, occurrences);
    ASSERT_EQ(units.size(), 2u);
    // p1 has records under two titles of the third group and still counts as one person there.
    EXPECT_EQ(units[0].personsWithRecords, (std::array<int, 3>{1, 1, 1}));
    // The third figure adds up titles 2 and 4: 1 + 3 = 4.
    EXPECT_EQ(units[0].persons[0].counts, (std::array<int, 3>{2, 0, 4}));
    // A unit without any records stays in the list with zeros.
    EXPECT_EQ(units[1].personsWithRecords, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(stats::RecordTableName("获奖情况"), "LSB_HJQK");
}

TEST(StatisticsRecords, MissingTablesCountNothingSilently) {
    stattest::StatisticsDb db;
    std::string error;
    const auto none = stats::QueryOccurrences(db.Db(), error);
    // Missing tables are no error as long as TJBGL does not name them.
    EXPECT_EQ(error, "");
    EXPECT_TRUE(none[0].empty());
    ASSERT_EQ(forms::DropStatisticsTables(db.Db(), 3), "");
    EXPECT_TRUE(stats::QueryOccurrences(db.Db(), error)[0].empty());
    EXPECT_EQ(error, "");
    db.Exec("create table LSB_HJQK (LSID varchar(40), RID varchar(40), WID varchar(40))");
    db.Exec(
        "insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) values ('g','LSB_HJQK','获奖情况',1,'SJ','时间',8,0)");
    // Occurrences count rows, not persons, so A1 with two rows gets 2.
    db.Exec("insert into LSB_HJQK values ('1','A1','w'), ('2','A1','w'), ('3','e1','w')");
    const auto some = stats::QueryOccurrences(db.Db(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(some[0].at("A1"), 2);
    EXPECT_EQ(some[0].at("e1"), 1);
    // A table that TJBGL names but that is gone is an error to show.
    db.Exec("insert into TJBGL (LSID,BM,BZYM,XH,ZDM,ZDZYM,KD,DQFS) values "
            "('h','LSB_XFFYQK','信访反映情况',1,'SJ','时间',8,0)");
    stats::QueryOccurrences(db.Db(), error);
    EXPECT_NE(error, "");
}

// The database as the statements reach it, counting the ids each one carries.
class CountingDb : public CDataAccess {
public:
    // Keeps a reference, so the inner database has to outlive this object.
    explicit CountingDb(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        std::size_t ids = 0;
        // Counts the separators between quoted ids; a list of n ids has n - 1 of them, hence the +
        // 1 below. 'a','b','c' has two separators and counts as three.
        for (std::size_t at = sql.find("','"); at != std::string::npos; at = sql.find("','", at + 1)) {
            ++ids;
        }
        maxIds = std::max(maxIds, ids + 1);
        ++statements;
        const bool ok = m_inner.OpenRecordset(sql, rs);
        // Passes the inner error on, so that a failure can be read from this object as well.
        m_strError = m_inner.m_strError;
        return ok;
    }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }
    // The largest number seen in any statement so far; the test does not reset it, unlike the
    // statement count.
    std::size_t maxIds = 0;
    int statements = 0;

private:
    CDataAccess& m_inner;
};

// An index no row can have; it tells SameInOrder to leave out the comparison of order.
constexpr std::size_t kNoKey = ~std::size_t{0};

// The same rows, in the same order of the sort key (rows of equal keys may come in any order).
void SameInOrder(stats::QueryRows a, stats::QueryRows b, std::size_t key) {
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    ASSERT_EQ(a.rows.size(), b.rows.size());
    // Two empty lists would agree without proving anything.
    ASSERT_FALSE(a.rows.empty());
    // Order is compared before the sorting below destroys it.
    for (std::size_t i = 0; key != kNoKey && i < a.rows.size(); ++i) {
        EXPECT_EQ(a.rows[i][key], b.rows[i][key]) << "row " << i;
    }
    // Sorting whole rows makes ties comparable: afterwards both lists must hold the same rows,
    // whatever order equal keys came in.
    std::sort(a.rows.begin(), a.rows.end());
    std::sort(b.rows.begin(), b.rows.end());
    EXPECT_EQ(a.rows, b.rows);
}

// A scope of 1,200 ids gives the cells and lists of the statement without scope, in chunks of 500.
TEST(StatisticsScope, LongScopesRunInChunksWithTheSameCells) {
    orgtest::TestDatabase db;
    db.AddUnit("U", "大单位");
    std::vector<std::string> ids{"U"};
    const char* ranks[] = {"科员", "副科级", "正科级", ""};
    const char* names[] = {"张", "王", "李", "赵", "钱"};
    std::vector<std::string> inserts;
    // The different moduli mix ranks, units, years and templates, so that matching rows are spread
    // over all the chunks. With the unit itself the scope has 1,200 ids.
    for (int i = 0; i < 1199; ++i) {
        const std::string id = "P" + std::to_string(i);
        ids.push_back(id);
        inserts.push_back("insert into AD01 (ID,MC,PID,LX,XH,ZJ,XL,CSRQ,XB,DW) values ('" + id + "','" + names[i % 5] +
                          std::to_string(i) + "','U',1," + std::to_string(i % 7) + ",'" + ranks[i % 4] + "','大专','" +
                          std::to_string(1950 + i % 50) + "-01-01','" + (i % 2 ? "男" : "女") + "','单位" +
                          std::to_string(i % 3) + "')");
        // One record per person: a penalty when i is divisible by 3, otherwise one of template T1.
        inserts.push_back("insert into AD02 (WID,WCRC,RID,TID,NF,QSRQ,ZZRQ,ZDJH,ZT,YJID,LX) values ('W" + id +
                          "','','" + id + "','" + (i % 3 ? "T1" : stats::kPenaltyTemplateId) + "'," +
                          std::to_string(2010 + i % 4) + ",'" + std::to_string(2000 + i % 14) + "-02-03','2013-01-" +
                          std::to_string(10 + i % 19) + "','a|b|c|d|e',0,0,0)");
    }
    ASSERT_TRUE(db.Db().ExecuteBatch(inserts)) << db.Db().m_strError;
    CountingDb counting(db.Db());
    const stats::StatScope all = stats::StatScope::All();
    const stats::StatScope scope = stats::StatScope::Of(ids);
    std::string e1, e2;
    auto same = [](const stats::Summary& a, const stats::Summary& b) {
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (std::size_t i = 0; i < a.rows.size(); ++i) {
            EXPECT_EQ(a.rows[i].label, b.rows[i].label);
            EXPECT_EQ(a.rows[i].count, b.rows[i].count);
            EXPECT_EQ(a.rows[i].share, b.rows[i].share);
        }
        EXPECT_EQ(a.total, b.total);
    };
    same(stats::ComputeCategory(counting, 0, all, e1), stats::ComputeCategory(counting, 0, scope, e2));
    same(stats::ComputeAges(counting, all, 2013, e1), stats::ComputeAges(counting, scope, 2013, e2));
    same(stats::ComputePenalties(counting, all, e1), stats::ComputePenalties(counting, scope, e2));
    EXPECT_EQ(e1 + e2, "");
    const auto catalogue = stattest::StatisticsDb::Catalogue();
    const auto s1 = stats::ComputeSubmission(counting, all, catalogue, 2011, e1);
    const auto s2 = stats::ComputeSubmission(counting, scope, catalogue, 2011, e2);
    EXPECT_EQ(s1[0].submitted, s2[0].submitted);
    EXPECT_EQ(s1[0].missing, s2[0].missing);
    // Guards against two equal zeros. Year 2011 needs i % 4 == 1 and T1 needs i not divisible by
    // 3, which 200 of the persons meet.
    EXPECT_GT(s1[0].submitted, 0);
    EXPECT_EQ(stats::ComputeKinds(counting, all, catalogue, 2011, e1)[0].count,
              stats::ComputeKinds(counting, scope, catalogue, 2011, e2)[0].count);
    // Merged lists come in the statement's order.
    EXPECT_EQ(stats::QueryCategoryPersons(counting, 0, all, "", false).rows,
              stats::QueryCategoryPersons(counting, 0, scope, "", false).rows);
    // The last argument is the column whose order must agree. Ties are common, since P4 and P54
    // share the birth date 1954-01-01.
    SameInOrder(stats::QueryAgePersons(counting, all, 5, 2013), stats::QueryAgePersons(counting, scope, 5, 2013), 2);
    SameInOrder(stats::QuerySubmissionPersons(counting, all, "T1", 2011, false),
                stats::QuerySubmissionPersons(counting, scope, "T1", 2011, false), 5);
    SameInOrder(stats::QueryKindRecords(counting, all, "T1", 2011),
                stats::QueryKindRecords(counting, scope, "T1", 2011), 2);
    // The 28 records of 2005 (i = 33, 75 and so on) all start on 2005-02-03, so there is no date
    // order to compare.
    SameInOrder(stats::QueryPenaltyRecords(counting, all, "2005", false),
                stats::QueryPenaltyRecords(counting, scope, "2005", false), kNoKey);
    EXPECT_LE(counting.maxIds, stats::kMaxIdsPerStatement);
    // 1,200 ids split into 500, 500 and 200.
    EXPECT_EQ(stats::ScopeClauses(scope, "id").size(), 3u);

    // Penalties under a long scope read the penalty records once, whatever the case of the ids' letters,
    // as the databases compare them.
    std::vector<std::string> lower;
    for (const std::string& id : ids) {
        // Turns P12 into p12, an id that differs from the stored one in case alone.
        lower.push_back(id == "U" ? id : "p" + id.substr(1));
    }
    counting.statements = 0;
    same(stats::ComputePenalties(counting, stats::StatScope::Of(lower), e2),
         stats::ComputePenalties(counting, all, e1));
    // Two calls, one statement each: the long scope must not add a statement per chunk.
    EXPECT_EQ(counting.statements, 2);
    counting.statements = 0;
    EXPECT_EQ(stats::QueryPenaltyRecords(counting, stats::StatScope::Of(lower), "2005", false).rows.size(),
              stats::QueryPenaltyRecords(counting, all, "2005", false).rows.size());
    EXPECT_EQ(counting.statements, 2);
    // An empty scope produces no clause and so nothing to run; it must not be mistaken for All().
    EXPECT_TRUE(stats::ScopeClauses(stats::StatScope::Of({}), "id").empty());
}

} // namespace
