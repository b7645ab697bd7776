/*
 * Tests the search for persons in three parts: matching in memory, the id sets read from the
 * statistics tables, and the statements behind the picker lists. Matching runs a table of
 * conditions against one fixed person, so each expected result follows from the values set in
 * Person(). The id sets tested on the database are of the same type as cardIds and treatmentIds,
 * the two conditions that restrict a search to listed persons.
 */
#include "org/search/PersonSearch.h"
#include "org/search/PickerLists.h"
#include "org/tree/OrgNode.h"
#include "tests/org/OrgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The cases below lean on these values: the age 35 for the bounds, a percent sign in the address,
// and an empty desk number so that a phone match has to come from the mobile one.
OrgNode Person() {
    OrgNode n;
    n.ID = "p1";
    n.LX = 1;
    n.DW = "市办公室";
    n.ZJ = "科员";
    n.ZW = "主任";
    n.ZT = "在职";
    n.XL = "大学本科";
    n.ZZMM = "中共党员";
    n.age = 35;
    n.JG = "浙江杭州";
    n.ZZ = "解放路100%号";
    n.LXDH = "";
    n.SJ = "13900001390";
    return n;
}

TEST(PersonSearch, ConditionsAsTheyApply) {
    using search::SearchConditions;
    struct Case {
        const char* what;
        SearchConditions c;
        bool listed;
    };
    // Starts from blank conditions and lets the case set its own fields, so a result depends on
    // the named fields alone.
    auto with = [](auto set) {
        SearchConditions c;
        set(c);
        return c;
    };
    // Unit and rank compare as whole texts, while native place, address and phone match any part.
    // The id sets are optional: left unset they do not restrict, but a set that is present and
    // empty lists nobody.
    const std::vector<Case> cases = {
        {"no condition", {}, true},
        {"unit is a whole text", with([](auto& c) { c.unit = "办公室"; }), false},
        {"unit matches", with([](auto& c) { c.unit = "市办公室"; }), true},
        {"rank differs", with([](auto& c) { c.rank = "科"; }), false},
        {"age 30 to 40", with([](auto& c) {
             c.ageFrom = "30";
             c.ageTo = "40";
         }),
         true},
        {"age 35 to 35", with([](auto& c) {
             // Both bounds are inclusive, so 35 to 35 still finds the person of 35.
             c.ageFrom = "35";
             c.ageTo = "35";
         }),
         true},
        {"age 36 on", with([](auto& c) { c.ageFrom = "36"; }), false},
        {"age 40 to 30", with([](auto& c) {
             // Reversed bounds are not swapped: 35 fails "from 40" and nobody is listed.
             c.ageFrom = "40";
             c.ageTo = "30";
         }),
         false},
        {"age from 0 or letters sets no bound", with([](auto& c) {
             c.ageFrom = "0";
             // This is the telling half of the case: taken as an upper bound of 0, it would shut
             // out the age 35.
             c.ageTo = "abc";
         }),
         true},
        {"native place part", with([](auto& c) { c.nativePlace = "江"; }), true},
        {"native place missing", with([](auto& c) { c.nativePlace = "湖"; }), false},
        {"address with percent and quote", with([](auto& c) { c.address = "100%"; }), true},
        {"address quote", with([](auto& c) { c.address = "'"; }), false},
        {"phone in the mobile number", with([](auto& c) { c.phone = "1390"; }), true},
        {"phone nowhere", with([](auto& c) { c.phone = "8888"; }), false},
        {"card list without the person", with([](auto& c) { c.cardIds = std::set<std::string>{"p2"}; }), false},
        {"card list with the person", with([](auto& c) { c.cardIds = std::set<std::string>{"p1"}; }), true},
        {"treatment list empty", with([](auto& c) { c.treatmentIds = std::set<std::string>{}; }), false},
    };
    const OrgNode node = Person();
    for (const Case& c : cases) {
        EXPECT_EQ(search::Matches(node, c.c), c.listed) << c.what;
    }
}

// The slash appears when both numbers are there; a lone number stands without it.
TEST(PersonSearch, PhoneTextJoinsDeskAndMobile) {
    OrgNode n = Person();
    EXPECT_EQ(search::PhoneText(n), "13900001390");
    n.LXDH = "0571-1";
    EXPECT_EQ(search::PhoneText(n), "0571-1/13900001390");
    n.SJ.clear();
    EXPECT_EQ(search::PhoneText(n), "0571-1");
}

TEST(PersonSearch, IdListsComeFromTheStatisticsTables) {
    orgtest::TestDatabase db;
    // Before a refresh the tables are missing: nobody.
    EXPECT_TRUE(search::QueryTreatmentIds(db.Db(), 3).empty());
    EXPECT_TRUE(search::QueryCardIds(db.Db(), "提醒卡").empty());
    db.Exec("create table LSB_SKYJQK (LSID varchar(40), RID varchar(40), WID varchar(40), SKLB varchar(40))");
    // The doubled quote stores x'y, which the query further down must find by its plain text.
    db.Exec("insert into LSB_SKYJQK values ('1','p1','w','提醒卡'), ('2','p2','w','警示卡'), ('3','p3','w','x''y')");
    db.Exec("create table LSB_SDSFCLQK (LSID varchar(40), RID varchar(40), WID varchar(40))");
    // Two rows for p4 must come back as one id.
    db.Exec("insert into LSB_SDSFCLQK values ('1','p4','w'), ('2','p4','w')");
    EXPECT_EQ(search::QueryCardIds(db.Db(), "提醒卡"), (std::set<std::string>{"p1"}));
    EXPECT_EQ(search::QueryCardIds(db.Db(), "x'y"), (std::set<std::string>{"p3"}));
    EXPECT_EQ(search::QueryTreatmentIds(db.Db(), 3), (std::set<std::string>{"p4"}));
    // The table has rows by now, so the empty result comes from the kind 0 and not from missing
    // data.
    EXPECT_TRUE(search::QueryTreatmentIds(db.Db(), 0).empty());
}

} // namespace

// Each picker's statement reads the columns its layout shows, and a value held twice is offered once where the
// list is of values.
TEST(PickerLists, EachStatementReadsTheColumnsOfItsLayout) {
    orgtest::TestDatabase t;
    t.AddUnit("u1", "一分局");
    t.AddPerson("p1", "张三", "u1");
    t.AddPerson("p2", "李四", "u1");
    // Both persons get the same values and the unit keeps its own. A value list therefore has two
    // rows, the shared value and the unit's empty one, instead of three.
    t.Exec("update AD01 set DW='一分局',ZJ='正科级',ZW='科长',ZT='在职',XL='大学',ZZMM='党员' where LX=1");
    const struct {
        const char* name;
        search::PickerList list;
        std::size_t rows;
    } cases[] = {
        {"units and persons", search::kUnitsAndPersons, 3},
        {"with the workplace", search::kUnitsAndPersonsWithWorkplace, 3},
        {"units", search::kUnits, 1},
        {"workplaces", search::kWorkplaceValues, 2},
        {"ranks", search::kRankValues, 2},
        {"posts", search::kPostValues, 2},
        {"states", search::kStateValues, 2},
        {"education", search::kEducationValues, 2},
        {"politics", search::kPoliticsValues, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(t.Db().OpenRecordset(c.list.statement, rs)) << t.Db().m_strError;
        const std::string columns = c.list.columns;
        // The columns are separated by semicolons, so a text with two of them stands for three
        // fields.
        EXPECT_EQ(rs->GetFieldCount(), static_cast<long>(std::count(columns.begin(), columns.end(), ';') + 1));
        EXPECT_EQ(rs->GetRecordCount(), static_cast<long>(c.rows)) << "the unit's empty value counts once";
    }
}
