// The warning rules as a table of cases, the counters and the status text, and the stored warnings read
// from AD02.
#include "org/warnings/WarningEvaluator.h"
#include "tests/org/OrgTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Noon of a local calendar day, plus whole days.
std::time_t Noon(int year, int month, int day, int plusDays = 0) {
    // mktime normalises a day beyond the month's end, so plusDays may be in the thousands. Noon
    // keeps a clock change of an hour from shifting the date, and tm_isdst = -1 leaves it to the
    // library to decide whether summer time applies.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day + plusDays;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

OrgNode Person(const std::string& id, const std::string& postDate = "", const std::string& state = "在职") {
    OrgNode n;
    n.ID = id;
    n.LX = 1;
    n.ZWRQ = postDate;
    n.ZT = state;
    return n;
}

// mask goes into the settings' YJCS; level and text are what the person must hold after the
// evaluation, not what is put in.
struct Case {
    const char* name;
    std::string postDate;
    std::vector<WarningEntry> entries;
    int mask;
    std::time_t now;
    int level;
    std::string text;
};

const std::time_t kToday = Noon(2024, 6, 1);
// 5 x 365 days after 2015-03-01 and the day before.
const std::time_t kOnTheDay = Noon(2015, 3, 1, 1825);
// Five years are counted as 1825 days without leap days, so the limit after 2015-03-01 falls on
// 2020-02-28, two days short of the calendar anniversary.
const std::time_t kDayBefore = Noon(2015, 3, 1, 1824);

const std::string kSamePost = "在同一工作岗位上满5年";

} // namespace

TEST(WarningEvaluator, RulesTable) {
    // An entry holds kind, text, person id and level. Kind 0 shows its own text, known kinds a
    // fixed one, and "旧" stands where no rule supplies any. The same-post rule gives level 1: it
    // yields to a stored 2 but takes over the text from a stored 1. The day of a post date is
    // dropped, so "2015-03-20" counts from March 1 and already fires on kOnTheDay; counted from
    // the 20th it would not.
    const std::vector<Case> cases = {
        {"nothing on, nothing stored", "2001-01-01", {}, 0, kToday, 0, "旧"},
        {"manual yellow", "", {{0, "谈话提醒", "p", 1}}, 0, kToday, 1, "谈话提醒"},
        {"manual red", "", {{0, "立案", "p", 3}}, 0, kToday, 3, "立案"},
        {"petitions", "", {{256, "", "p", 2}}, 0, kToday, 2, "一年内举报次数超过 2 次"},
        {"accountability", "", {{512, "", "p", 2}}, 0, kToday, 2, "一年内受过责任追究"},
        {"sanction", "", {{65536, "", "p", 3}}, 0, kToday, 3, "受到组织处分（警告、记过、记大过、降职、撤职、开除）"},
        {"unknown kind keeps the level and the old text", "", {{77, "x", "p", 2}}, 0, kToday, 2, "旧"},
        {"stored level above 3 counts as 3", "", {{0, "过高", "p", 9}}, 0, kToday, 3, "过高"},
        {"another person's warning", "", {{0, "别人", "q", 3}}, 0, kToday, 0, "旧"},
        {"same post on the day", "2015.03", {}, 1, kOnTheDay, 1, kSamePost},
        {"same post the day before", "2015.03", {}, 1, kDayBefore, 0, "旧"},
        {"same post from a full date keeps only the month", "2015-03-20", {}, 1, kOnTheDay, 1, kSamePost},
        {"same post rule off", "2015.03", {}, 0, kOnTheDay, 0, "旧"},
        {"unreadable post date never fires", "很久以前", {}, 1, kToday, 0, "旧"},
        {"post date with an impossible month never fires", "2015-13", {}, 1, kToday, 0, "旧"},
        {"orange petitions beat the same post",
         "2001-01-01",
         {{256, "", "p", 2}},
         1,
         kToday,
         2,
         "一年内举报次数超过 2 次"},
        {"stored yellow leaves the same-post text", "2001-01-01", {{0, "手工", "p", 1}}, 1, kToday, 1, kSamePost},
    };
    for (const Case& c : cases) {
        OrgNode person = Person("p", c.postDate);
        // The old text is set beforehand so that a case can tell a text left alone from one that
        // was cleared.
        person.warningText = "旧";
        WarningSettings settings;
        settings.YJCS = c.mask;
        const WarningOutcome out = WarningEvaluator::Evaluate({&person}, c.entries, settings, c.now);
        EXPECT_EQ(person.warningLevel, c.level) << c.name;
        EXPECT_EQ(person.warningText, c.text) << c.name;
        // Each person starts at level 0, so changed holds the person exactly when the expected
        // level is something else.
        EXPECT_EQ(out.changed.size(), c.level != 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(person.ZWRQ, c.postDate) << c.name;
    }
}

TEST(WarningEvaluator, EachStoredWarningIsUsedOnceAndUnitsAreLeftAlone) {
    OrgNode unit;
    unit.ID = "p";
    unit.LX = 0;
    OrgNode first = Person("p");
    OrgNode twin = Person("p"); // two records of one id: the second takes the next entry
    const std::vector<WarningEntry> entries = {{0, "红", "p", 3}, {0, "黄", "p", 1}};
    // The unit comes first and shares the id, yet must not use up an entry. first then takes the
    // red one and twin the yellow one, which relies on the entries being ordered from the highest
    // level down.
    const WarningOutcome out = WarningEvaluator::Evaluate({&unit, &first, &twin}, entries, {}, kToday);
    EXPECT_EQ(unit.warningLevel, 0);
    EXPECT_EQ(first.warningLevel, 3);
    EXPECT_EQ(twin.warningLevel, 1);
    EXPECT_EQ(out.counts.red, 1);
    EXPECT_EQ(out.counts.yellow, 1);
}

TEST(WarningEvaluator, CountsLevelsAndEmploymentStatesForTheStatusBar) {
    std::vector<OrgNode> people = {Person("a", "", "在职"), Person("b", "", "在职"), Person("c", "", "调离"),
                                   Person("d", "", "退休"), Person("e", "", ""),     Person("f", "", "借调")};
    people[0].warningLevel = 2; // a level that goes away is a change too
    // These pointers lead into people, which must not grow from here on, as a reallocation would
    // leave them dangling.
    std::vector<OrgNode*> nodes;
    for (OrgNode& p : people) {
        nodes.push_back(&p);
    }
    const std::vector<WarningEntry> entries = {{0, "", "b", 3}, {0, "", "c", 2}, {0, "", "d", 2}, {0, "", "e", 1}};
    const WarningOutcome out = WarningEvaluator::Evaluate(nodes, entries, {}, kToday);
    EXPECT_EQ(out.counts.red, 1);
    EXPECT_EQ(out.counts.orange, 2);
    EXPECT_EQ(out.counts.yellow, 1);
    // e has an empty state and f has 借调, so neither appears in the four counters, and the sum is 4
    // for six people.
    EXPECT_EQ(out.counts.StatusText(), "在职:2  调离:1  离职:0  退休:1");
    // a falls from 2 to 0 while b, c, d and e rise from 0, which makes five; f stays at 0 and is
    // not reported.
    EXPECT_EQ(out.changed.size(), 5u);
}

TEST(WarningEvaluator, ReadsTheHighestStoredWarningOfEachPersonOnce) {
    orgtest::TestDatabase t;
    t.AddWarning("w1", "p1", 1, 0, "黄");
    t.AddWarning("w2", "p1", 3, 65536, "");
    t.AddWarning("w3", "p2", 2, 256, "");
    t.AddWarning("w4", "p3", 0, 0, "无");
    // A failed read becomes an empty list here, and the size assertion below then stops the test
    // before anything is indexed.
    const std::vector<WarningEntry> entries =
        WarningEvaluator::ReadEntries(t.Db()).value_or(std::vector<WarningEntry>{});
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].personId, "p1");
    EXPECT_EQ(entries[0].level, 3);
    EXPECT_EQ(entries[0].kind, 65536);
    EXPECT_EQ(entries[1].personId, "p2");
    // w4 has level 0 and is not among the entries: such a row carries no warning.
    EXPECT_EQ(entries[1].kind, 256);
    // p1's yellow row follows p2's, so it is read as well; the evaluation uses only the first.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].personId, "p1");

    CAdoDatabase closed;
    EXPECT_FALSE(WarningEvaluator::ReadEntries(closed)) << "an unreadable table is told, not read as no warning";
}
