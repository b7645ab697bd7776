// The tree's records: loading from AD01, their arrangement into a tree, garbage rows.
#include "org/tree/GarbageRows.h"
#include "org/tree/OrgNodeLoader.h"
#include "org/tree/OrgTreeArranger.h"
#include "tests/org/OrgTestSupport.h"

#include <gtest/gtest.h>

using orgtest::Node;

namespace {

using Loaded = std::vector<std::unique_ptr<OrgNode>>;

// The arrangement as "name<parent name" lines in insertion order.
std::vector<std::string> Lines(const std::vector<OrgTreePlacement>& placements) {
    // A root has no parent and ends in a bare "<", as in "单位甲<", which sets it apart from a node
    // placed under another.
    std::vector<std::string> lines;
    for (const OrgTreePlacement& p : placements) {
        lines.push_back(p.node->MC + "<" + (p.parent != nullptr ? p.parent->MC : ""));
    }
    return lines;
}

std::vector<std::string> Names(const Loaded& nodes) {
    std::vector<std::string> names;
    for (const auto& n : nodes) {
        names.push_back(n->MC);
    }
    return names;
}

} // namespace

// Depth first means a child's own subtree comes before its next sibling: 李四 hangs below 科室 and so
// precedes 张三, although 张三 stands earlier in the loaded list. A person without a parent is a root
// as well and may have rows below it.
TEST(OrgTreeArranger, PlacesEachRootWithItsSubtreeDepthFirstInListOrder) {
    Loaded loaded;
    loaded.push_back(Node("u1", "单位甲", "", 0));
    loaded.push_back(Node("u2", "单位乙", "", 0));
    loaded.push_back(Node("p0", "顶层人员", "", 1));
    loaded.push_back(Node("d1", "科室", "u1", 0));
    loaded.push_back(Node("p1", "张三", "u1", 1));
    loaded.push_back(Node("p2", "李四", "d1", 1));
    loaded.push_back(Node("p3", "王五", "u2", 1));
    loaded.push_back(Node("c0", "挂在顶层人员下", "p0", 1));
    Loaded tree;
    const auto placements = OrgTreeArranger::Arrange(loaded, tree, OrgTreeRoots{});
    EXPECT_EQ(Lines(placements),
              (std::vector<std::string>{"单位甲<", "科室<单位甲", "李四<科室", "张三<单位甲", "单位乙<", "王五<单位乙",
                                        "顶层人员<", "挂在顶层人员下<顶层人员"}));
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"单位甲", "科室", "李四", "张三", "单位乙", "王五", "顶层人员",
                                                     "挂在顶层人员下"}));
    // Arranging moves ownership from loaded to tree. Placed nodes leave the first list, so an
    // empty list here means that each row found a place.
    EXPECT_TRUE(loaded.empty());
}

// A row is kept when its chain of parents ends at a root. 张三 passes through 科室 to 单位, while the
// two cycle rows name each other and would loop forever in a walk that only followed parents
// upwards.
TEST(OrgTreeArranger, LeavesRowsBelowNoRootAsGarbageInListOrder) {
    Loaded loaded;
    loaded.push_back(Node("u1", "单位", "", 0));
    loaded.push_back(Node("d1", "科室", "u1", 0));
    loaded.push_back(Node("p1", "张三", "d1", 1));
    loaded.push_back(Node("x1", "孤儿", "missing", 1)); // a parent that no row has
    loaded.push_back(Node("x2", "人员之下", "p1", 1));  // below a person that is not at the top
    loaded.push_back(Node("c1", "环甲", "c2", 0));      // a cycle never reaches the top
    loaded.push_back(Node("c2", "环乙", "c1", 0));
    Loaded tree;
    OrgTreeArranger::Arrange(loaded, tree, OrgTreeRoots{});
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"单位", "科室", "张三"}));
    // Unplaced nodes stay owned by loaded in their old order, the same kind of list that
    // GarbageRows takes to build its question and statements.
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"孤儿", "人员之下", "环甲", "环乙"}));
}

TEST(OrgTreeArranger, ReportingClientShowsOnlyItsUnitAndWhatHangsBelowIt) {
    Loaded loaded;
    loaded.push_back(Node("top", "上级单位", "", 0));
    loaded.push_back(Node("mine", "本单位", "top", 0));
    loaded.push_back(Node("other", "其他单位", "top", 0));
    loaded.push_back(Node("p1", "张三", "mine", 1));
    loaded.push_back(Node("p2", "李四", "other", 1));
    Loaded tree;
    // The named unit becomes a root although its PID still says "top", so its placement has no
    // parent. What stays in loaded here includes well-formed rows of other units, so in this mode
    // a leftover row is no proof of a broken one.
    const auto placements = OrgTreeArranger::Arrange(loaded, tree, OrgTreeRoots{true, "mine"});
    EXPECT_EQ(Lines(placements), (std::vector<std::string>{"本单位<", "张三<本单位"}));
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"上级单位", "其他单位", "李四"}));
}

// The flag moves a unit from the image pair 0 and 1 to the pair 2 and 3, the second of each being
// the selected image. A person with level 2 gets 9 in both roles, so selection does not hide the
// warning.
TEST(OrgTreeArranger, ImagesFollowKindLevelAndDepth) {
    OrgNode unit;
    OrgNode person;
    person.LX = 1;
    person.warningLevel = 2;
    EXPECT_EQ(OrgTreeArranger::ImageOf(unit, true), 0);
    EXPECT_EQ(OrgTreeArranger::SelectedImageOf(unit, true), 1);
    EXPECT_EQ(OrgTreeArranger::ImageOf(unit, false), 2);
    EXPECT_EQ(OrgTreeArranger::SelectedImageOf(unit, false), 3);
    EXPECT_EQ(OrgTreeArranger::ImageOf(person, false), 9);
    EXPECT_EQ(OrgTreeArranger::SelectedImageOf(person, true), 9);
}

TEST(OrgNode, PostDateIsShortenedOnlyForShowingAndAgeComesFromTheBirthYear) {
    struct Row {
        const char* stored;
        const char* shown;
    };
    // The results fit a cut at the second dash: "2010-5-1" loses "-1", while "2010-5" and
    // "-2010512" have one dash each and stay whole. Dates written with dots are not shortened.
    for (const Row& r :
         {Row{"2010-05-12", "2010-05"}, Row{"2010.05.12", "2010.05.12"}, Row{"2010-5", "2010-5"},
          Row{"2010-5-1", "2010-5"}, Row{"2010-05-12 00:00:00", "2010-05"}, Row{"", ""}, Row{"-2010512", "-2010512"}}) {
        OrgNode node;
        node.ZWRQ = r.stored;
        EXPECT_EQ(node.ShortPostDate(), r.shown) << r.stored;
        EXPECT_EQ(node.ZWRQ, r.stored);
    }
    // The birth year itself counts as one: 2024 - 1963 + 1 = 62. A text without a four-digit year,
    // such as "63", gives 0 instead of a wrong age.
    EXPECT_EQ(OrgNode::AgeFromBirthDate("1963.04", 2024), 62);
    EXPECT_EQ(OrgNode::AgeFromBirthDate("63", 2024), 0);
}

TEST(GarbageRows, AsksWithTheNamesAndDeletesByQuotedIds) {
    Loaded garbage;
    garbage.push_back(Node("x", "A", "missing", 1));
    // The quote in this id must be doubled in all three statements. Otherwise it would close the
    // list of ids early and the text after it would run as SQL.
    garbage.push_back(Node("y'); drop table AD01; --", "B", "missing", 0));
    const GarbageRows rows(garbage);
    EXPECT_EQ(rows.Question(), "系统检测到有 2 条垃圾数据，是否删除垃圾数据？\r\n列表：A,B");
    const auto statements = rows.DeleteStatements();
    // The count is asserted, not just expected, because the next lines index the statements. AD01
    // is matched by the row's own id, the other two tables by the rid that points to it.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "delete from ad01 where id in ('x','y''); drop table AD01; --')");
    EXPECT_EQ(statements[1], "delete from ad02 where rid in ('x','y''); drop table AD01; --')");
    EXPECT_EQ(statements[2], "delete from ad03 where rid in ('x','y''); drop table AD01; --')");
}

TEST(OrgNodeLoader, ReadsEveryRowWithSiblingsInOrderOfNumberThenName) {
    orgtest::TestDatabase t;
    t.AddUnit("u1", "单位", "", 1);
    t.AddPerson("p3", "王五", "u1", 2);
    t.AddPerson("p1", "张三", "u1", 1);
    t.AddPerson("p2", "李四", "u1", 1); // same number: 李 (L) before 张 (Z) in pinyin order
    t.Exec("update AD01 set CSRQ='1963.04',ZWRQ='2010-05-12',SFZ='110' where ID='p1'");
    const auto nodes = OrgNodeLoader::Load(t.Db(), 2024);
    ASSERT_TRUE(nodes);
    Loaded loaded;
    for (const auto& n : *nodes) {
        // nodes is const, so its owners cannot be moved out. Arrange needs a list it can empty,
        // hence a copy of each record.
        loaded.push_back(std::make_unique<OrgNode>(*n));
    }
    Loaded tree;
    OrgTreeArranger::Arrange(loaded, tree, OrgTreeRoots{});
    // 王五 was inserted first but has number 2, so he comes after both persons with number 1.
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"单位", "李四", "张三", "王五"}));
    const OrgNode& zhang = *tree[2];
    EXPECT_EQ(zhang.ZWRQ, "2010-05-12");
    EXPECT_EQ(zhang.ShortPostDate(), "2010-05");
    EXPECT_EQ(zhang.age, 62);
    EXPECT_EQ(zhang.SFZ, "110");
    EXPECT_EQ(zhang.LX, 1);
    EXPECT_EQ(zhang.PID, "u1");
}

// A connection that was never opened must give no result and leave an error text, so that a caller
// can tell a failed read from a table without rows.
TEST(OrgNodeLoader, AnUnreadableTableIsToldNotReadAsEmpty) {
    CAdoDatabase closed;
    EXPECT_FALSE(OrgNodeLoader::Load(closed, 2024));
    EXPECT_FALSE(closed.m_strError.empty());
}

TEST(OrgNodeLoader, TheNamedOutlinesReadTheirRowsInTheTreesOrder) {
    orgtest::TestDatabase t;
    t.AddUnit("u2", "乙单位", "", 2);
    t.AddUnit("u1", "甲单位", "", 1);
    t.AddPerson("p1", "张三", "u1", 4);
    t.Exec("update AD01 set ZJ='正科级' where ID='p1'");
    // Joins ID, PID, LX, ZJ and XH with slashes, so an empty field shows as two slashes in a row:
    // "u1//0//1" has no parent and no ZJ. value() throws on a failed load, which fails the test.
    auto ids = [](const std::optional<std::vector<std::unique_ptr<OrgNode>>>& nodes) {
        std::vector<std::string> seen;
        for (const auto& n : nodes.value()) {
            seen.push_back(n->ID + "/" + n->PID + "/" + std::to_string(n->LX) + "/" + n->ZJ + "/" +
                           std::to_string(n->XH));
        }
        return seen;
    };
    // Outlines that do not read the number leave this marker in XH, so it cannot be mistaken for a
    // stored number.
    const int unknown = OrgNodeLoader::kUnknownOrder;
    const std::string u = "/" + std::to_string(unknown);
    EXPECT_EQ(ids(OrgNodeLoader::LoadRankedOutline(t.Db())),
              (std::vector<std::string>{"u1//0/" + u, "u2//0/" + u, "p1/u1/1/正科级" + u}));
    EXPECT_EQ(ids(OrgNodeLoader::LoadUnitOutline(t.Db())), (std::vector<std::string>{"u1//0/" + u, "u2//0/" + u}));
    // This outline fills XH but not ZJ: p1 has 正科级 in the table, yet its field stays empty here.
    // Both units come before the person, and u1 before u2 despite being inserted later.
    EXPECT_EQ(ids(OrgNodeLoader::LoadNumberedOutline(t.Db())),
              (std::vector<std::string>{"u1//0//1", "u2//0//2", "p1/u1/1//4"}));
    CAdoDatabase closed;
    EXPECT_FALSE(OrgNodeLoader::LoadUnitOutline(closed));
}

TEST(OrgNodeLoader, OneRecordByItsId) {
    orgtest::TestDatabase t;
    t.AddUnit("u1", "单位");
    t.AddPerson("p'1", "张三", "u1");
    t.Exec("update AD01 set CSRQ='1963.04' where MC='张三'");
    const std::unique_ptr<OrgNode> person = OrgNodeLoader::LoadOne(t.Db(), "p'1", 2024);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->MC, "张三");
    EXPECT_EQ(person->age, 62);
    // Put into the query unquoted, this id would make the condition true for all rows and return
    // some record. Quoted, it matches none, and the result is null, as it is for an empty id.
    EXPECT_FALSE(OrgNodeLoader::LoadOne(t.Db(), "x' or '1'='1", 2024));
    EXPECT_FALSE(OrgNodeLoader::LoadOne(t.Db(), "", 2024));
}
