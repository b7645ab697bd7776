/*
 * Pins down rules that turn plain values into SQL text, sort places, check-box states and parsed
 * numbers. The tests call free functions and compare the results with literals, so a changed
 * wording or order of statements fails them. The last test goes further: it executes the generated
 * batch on a test database and reads the levels back. Each test builds its own values, so none
 * depends on another having run.
 */
#include "org/persons/JuniorGrades.h"
#include "org/persons/NodeStatements.h"
#include "org/persons/SortPlacement.h"
#include "org/warnings/AutoWarningRules.h"
#include "tests/org/OrgTestSupport.h"

// Each id yields its three deletes before the next id begins, and an apostrophe in an id is
// doubled, so b' appears as 'b''' in the SQL.
TEST(NodeStatements, ThreeStatementsPerIdInOrder) {
    const std::vector<std::string> statements = persons::DeleteNodeStatements({"a", "b'"});
    EXPECT_EQ(statements,
              (std::vector<std::string>{"delete from AD01 where id='a'", "delete from AD02 where rid='a'",
                                        "delete from AD03 where rid='a'", "delete from AD01 where id='b'''",
                                        "delete from AD02 where rid='b'''", "delete from AD03 where rid='b'''"}));
    // The first occurrence fixes the place: the second p and the second u are dropped, which
    // leaves p, u, q.
    EXPECT_EQ(persons::UniqueInOrder({"p", "u", "p", "q", "u"}), (std::vector<std::string>{"p", "u", "q"}));
    // The new number is the position in the list counted from 1; without a list of stored numbers
    // every sibling is written.
    EXPECT_EQ(persons::SortOrderStatements({"x", "y"}),
              (std::vector<std::string>{"update ad01 set xh=1 where id='x'", "update ad01 set xh=2 where id='y'"}));
    // Only the siblings whose stored number is not their new one; an unknown number (-1, or none) is written.
    EXPECT_EQ(persons::SortOrderStatements({"a", "c", "b", "d", "e"}, {1, 3, 2, -1}),
              (std::vector<std::string>{"update ad01 set xh=2 where id='c'", "update ad01 set xh=3 where id='b'",
                                        "update ad01 set xh=4 where id='d'", "update ad01 set xh=5 where id='e'"}));
}

// The expected value is the 1-based place to move to, and nullopt means the item stays where it
// is.
TEST(SortPlacement, WhereEachButtonMovesTheItem) {
    using persons::kMoveDown;
    using persons::kMoveUp;
    struct Case {
        int button, p, n;
        std::optional<int> target;
    };
    // Each row gives the button, the item's place p and the number of siblings n. A numbered
    // button names the target itself, so button 5 moves place 2 of 6 to 5, while button 2 does
    // nothing for an item already at 2. Button 11 has no effect even with 12 siblings, since
    // numbered places end at 10. Place 0 is no place to move from.
    const Case cases[] = {
        {kMoveUp, 1, 3, std::nullopt},
        {kMoveUp, 3, 3, 2},
        {kMoveDown, 3, 3, std::nullopt},
        {kMoveDown, 1, 3, 2},
        {1, 1, 6, std::nullopt},
        {1, 4, 6, 1},
        {2, 4, 6, 2},
        {5, 2, 6, 5},
        {2, 2, 6, std::nullopt},
        {10, 3, 12, 10},
        {10, 12, 12, 10},
        {4, 1, 3, std::nullopt}, // beyond the siblings
        {11, 1, 12, std::nullopt},
        {kMoveUp, 0, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(persons::SortTargetPlace(c.button, c.p, c.n), c.target) << c.button << " " << c.p << "/" << c.n;
    }
    // The count of usable buttons follows the siblings up to a ceiling of 10: 3 gives 3, 12 gives
    // 10.
    EXPECT_EQ(persons::EnabledPlaceButtons(3), 3);
    EXPECT_EQ(persons::EnabledPlaceButtons(12), 10);
    EXPECT_EQ(persons::EnabledPlaceButtons(0), 0);
}

TEST(JuniorGrades, ListedPersonsAndCheckButtons) {
    // An empty grade counts as listed, and so does the last entry, whose text ends in a blank.
    const std::pair<const char*, bool> grades[] = {
        {"", true},          {"科员", true},        {"办事员", true},      {"副科级", false},
        {"主任科员", false}, {"副主任科员", false}, {"厅局级正职", false}, {"正科级 ", true},
    };
    for (const auto& [grade, listed] : grades) {
        auto person = orgtest::Node("p", "n", "", 1);
        person->ZJ = grade;
        EXPECT_EQ(persons::IsBelowDeputySection(*person), listed) << grade;
    }
    // No grade is set here, which would list a person; the unit is still left out, so the kind of
    // node counts as well as the grade.
    auto unit = orgtest::Node("u", "n", "", 0);
    EXPECT_FALSE(persons::IsBelowDeputySection(*unit));

    // A full list is cleared, but one gap is enough to make the next toggle check everything
    // instead of flipping each box.
    std::vector<bool> checks = {true, true, true};
    persons::ToggleAllChecks(checks);
    EXPECT_EQ(checks, (std::vector<bool>{false, false, false}));
    checks = {true, false, true};
    persons::ToggleAllChecks(checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, true}));
    // The range runs from the first checked box to the last: indexes 2 and 6 are set, so 3, 4 and
    // 5 are filled in and the ends stay clear.
    checks = {false, false, true, false, false, false, true, false};
    persons::CheckContinuousRange(checks);
    EXPECT_EQ(checks, (std::vector<bool>{false, false, true, true, true, true, true, false}));
    persons::InvertChecks(checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false, false, false, false, false, true}));
    // With no box checked there is no first or last one, and the whole list becomes checked.
    checks = {false, false};
    persons::CheckContinuousRange(checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, true}));
    std::vector<bool> none;
    persons::ToggleAllChecks(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(persons::DeleteButtonCaption(0), "删除(0)");
    EXPECT_EQ(persons::BatchDeleteQuestion(3), "确认是否删除以上选中的 \"3\"人？");
}

TEST(AutoWarningRules, BatchFollowsTheCheckBoxes) {
    struct Case {
        int mask, count;
        std::vector<std::string> statements;
    };
    // The ids are written out here, so a statement that carries another id fails the comparison.
    // The batch keeps the order p, a, s.
    const std::string p = "TMP02000-0000-0000-0000-000XFDCCLQKB";
    const std::string a = "TMP04000-0000-0000-0000-00000LZTHQKB";
    const std::string s = "TMP00000-0000-0000-0000-0000000SCFQK";
    // A template whose rule is off still gets a statement, one that sets its level to 0, so
    // switching a rule off clears earlier levels. With the count at 3, the first template needs a
    // pair: fs>=3 raises to 2 and fs<3 resets the rest. The last row has only 65536 set, which
    // gives the third template level 3 and the others 0.
    const Case cases[] = {
        {0,
         2,
         {"update ad02 set zt=0 where tid='" + p + "'", "update ad02 set zt=0 where tid='" + a + "'",
          "update ad02 set zt=0 where tid='" + s + "'"}},
        {256 | 512 | 65536 | 1,
         3,
         {"update ad02 set zt=2 where tid='" + p + "' and fs>=3", "update ad02 set zt=0 where tid='" + p + "' and fs<3",
          "update ad02 set zt=2 where tid='" + a + "'", "update ad02 set zt=3 where tid='" + s + "'"}},
        {65536,
         0,
         {"update ad02 set zt=0 where tid='" + p + "'", "update ad02 set zt=0 where tid='" + a + "'",
          "update ad02 set zt=3 where tid='" + s + "'"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(warnings::AutoWarningStatements({c.mask, 5, c.count}), c.statements) << c.mask;
    }
    // The middle value appears in none of the statements expected above, yet changing it alone
    // from 5 to 6 counts as a difference.
    EXPECT_FALSE(warnings::SettingsDiffer({1, 5, 2}, {1, 5, 2}));
    EXPECT_TRUE(warnings::SettingsDiffer({1, 6, 2}, {1, 5, 2}));

    // Blanks around the digits are accepted; a sign, a fraction, letters or no text give no value.
    // The last entry has only digits but exceeds a 32-bit int, so it is refused too.
    const std::pair<const char*, std::optional<int>> numbers[] = {{"0", 0},
                                                                  {"12", 12},
                                                                  {" 3 ", 3},
                                                                  {"-1", std::nullopt},
                                                                  {"1.5", std::nullopt},
                                                                  {"", std::nullopt},
                                                                  {"abc", std::nullopt},
                                                                  {"99999999999", std::nullopt}};
    for (const auto& [text, value] : numbers) {
        EXPECT_EQ(warnings::ParseWholeNumber(text), value) << text;
    }
}

// The count is 3, so w1 with fs 5 drops from level 3 to 2, and w2 with fs 2 falls from 1 to 0. The
// row w3 belongs to another template and keeps its 1 despite fs 9.
TEST(AutoWarningRules, PetitionsRuleSetsLevelsByCountOverwritingManualOnes) {
    orgtest::TestDatabase db;
    const std::string p = warnings::kPetitionTemplate;
    db.Exec("insert into AD02 (WID,WCRC,RID,TID,ZT,FS,LX) values ('w1','','p1','" + p + "',3,5,0)");
    db.Exec("insert into AD02 (WID,WCRC,RID,TID,ZT,FS,LX) values ('w2','','p1','" + p + "',1,2,0)");
    db.Exec("insert into AD02 (WID,WCRC,RID,TID,ZT,FS,LX) values ('w3','','p1','other',1,9,0)");
    ASSERT_TRUE(db.Db().ExecuteBatch(warnings::AutoWarningStatements({256, 5, 3})));
    EXPECT_EQ(db.Db().QueryValue("select zt from ad02 where wid='w1'"), "2");
    EXPECT_EQ(db.Db().QueryValue("select zt from ad02 where wid='w2'"), "0");
    EXPECT_EQ(db.Db().QueryValue("select zt from ad02 where wid='w3'"), "1");
    // Mask 0 takes the rule away, and the level it had set goes back to 0 with it.
    ASSERT_TRUE(db.Db().ExecuteBatch(warnings::AutoWarningStatements({0, 5, 3})));
    EXPECT_EQ(db.Db().QueryValue("select zt from ad02 where wid='w1'"), "0");
}
