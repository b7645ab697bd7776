/*
 * Executes the statements and look-ups for AD01 and AD02 on a test database and checks the rows
 * that result. The Person helper builds a node, a statement function turns it into SQL, and Stored
 * loads the row back through OrgNodeLoader, so quoting is judged by what actually arrives. Failure
 * is provoked with a dropped table or an unopened database, because callers must be able to tell
 * it from finding nothing.
 */
#include "org/persons/PersonStore.h"
#include "org/persons/PersonColumns.h"
#include "org/tree/OrgNodeLoader.h"
#include "tests/org/OrgTestSupport.h"

namespace {

// The parent u1 is just a value here; no unit of that id has to exist for the row to be stored and
// loaded.
OrgNode Person(const std::string& id, const std::string& name) {
    OrgNode node;
    node.ID = id;
    node.PID = "u1";
    node.MC = name;
    node.LX = 1;
    node.XH = 3;
    return node;
}

// Loads everything anew on each call, so it shows the current row and not an earlier copy; null
// means there is no such id.
std::unique_ptr<OrgNode> Stored(orgtest::TestDatabase& db, const std::string& id) {
    auto loaded = OrgNodeLoader::Load(db.Db(), 2026);
    for (auto& node : loaded.value()) {
        if (node->ID == id) {
            return std::move(node);
        }
    }
    return nullptr;
}

} // namespace

TEST(PersonStore, QuotesAndPlaceholdersAreStoredAsTyped) {
    orgtest::TestDatabase db;
    OrgNode node = Person("p1", "O'Brien");
    // Every text column gets its own name as typed, quotes and "#...#" included.
    for (const PersonColumn& column : PersonTextColumns()) {
        // MC keeps the O'Brien given above, which brings a quote in the middle of a text.
        if (std::string(column.name) != "MC") {
            node.*column.member = "'#" + std::string(column.name) + "#";
        }
    }
    // Names of other columns between # signs must stay as text, even if the statement is built by
    // filling in such marks.
    node.BZ = "#BZ# '#ID#' #MC#";
    ASSERT_TRUE(db.Db().Execute(persons::InsertStatement(node))) << db.Db().m_strError;
    auto stored = Stored(db, "p1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->MC, "O'Brien");
    EXPECT_EQ(stored->PID, "u1");
    EXPECT_EQ(stored->XH, 3);
    EXPECT_EQ(stored->LX, 1);
    for (const PersonColumn& column : PersonTextColumns()) {
        EXPECT_EQ((*stored).*column.member, node.*column.member) << column.name;
    }

    node.MC = "Ann '#MC#'";
    node.YHMM = "new";
    node.XH = 9; // order, parent and kind never change by an update
    node.PID = "elsewhere";
    // The flag true keeps the stored password, so "new" is ignored here and written only by the
    // second update with false.
    ASSERT_TRUE(db.Db().Execute(persons::UpdateStatement(node, true))) << db.Db().m_strError;
    stored = Stored(db, "p1");
    EXPECT_EQ(stored->MC, "Ann '#MC#'");
    EXPECT_EQ(stored->YHMM, "'#YHMM#"); // kept
    EXPECT_EQ(stored->XH, 3);
    EXPECT_EQ(stored->PID, "u1");
    ASSERT_TRUE(db.Db().Execute(persons::UpdateStatement(node, false)));
    EXPECT_EQ(Stored(db, "p1")->YHMM, "new");
}

TEST(PersonStore, LookupsOfNamesAndUserNames) {
    orgtest::TestDatabase db;
    OrgNode a = Person("p1", "张三");
    a.YHM = "zs'";
    ASSERT_TRUE(db.Db().Execute(persons::InsertStatement(a)));
    std::string error;
    EXPECT_EQ(persons::UserNameTaken(db.Db(), "zs'", "", error), persons::Lookup::Yes);
    // The id passed in is left out of the search, so saving a person with an unchanged user name
    // is no conflict.
    EXPECT_EQ(persons::UserNameTaken(db.Db(), "zs'", "p1", error), persons::Lookup::No); // one's own
    EXPECT_EQ(persons::UserNameTaken(db.Db(), "other", "", error), persons::Lookup::No);
    EXPECT_EQ(persons::NameExists(db.Db(), "张三", error), persons::Lookup::Yes);
    EXPECT_EQ(persons::NameExists(db.Db(), "李四", error), persons::Lookup::No);

    // Without the table the query itself fails; answering No would let a duplicate name through
    // unnoticed.
    db.Exec("drop table AD01");
    EXPECT_EQ(persons::NameExists(db.Db(), "张三", error), persons::Lookup::Failed);
    EXPECT_FALSE(error.empty());
}

TEST(PersonStore, DepartmentRowIsAUnitInService) {
    orgtest::TestDatabase db;
    ASSERT_TRUE(db.Db().Execute(persons::InsertDepartmentStatement("u1", "d1", "O'室", 4)));
    auto stored = Stored(db, "d1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->MC, "O'室");
    EXPECT_EQ(stored->LX, 0);
    EXPECT_EQ(stored->ZT, "在职");
    EXPECT_EQ(stored->XH, 4);
    EXPECT_EQ(stored->PID, "u1");
}

TEST(PersonStore, AMovedRowTakesItsNewParentAndNumber) {
    orgtest::TestDatabase db;
    db.AddUnit("u1", "一");
    // The quote in the new parent's id must survive the update.
    db.AddUnit("u'2", "二");
    db.AddPerson("p1", "张三", "u1", 3);
    std::string error;
    ASSERT_TRUE(persons::MoveNode(db.Db(), "p1", "u'2", 7, error)) << error;
    EXPECT_EQ(db.Db().QueryValue("select pid||'/'||xh from ad01 where id='p1'"), "u'2/7");
    // This database was never opened, so the move must return false and say why.
    CAdoDatabase closed;
    EXPECT_FALSE(persons::MoveNode(closed, "p1", "u1", 1, error));
    EXPECT_FALSE(error.empty());
}

TEST(PersonStore, AUnitsBasicRecordIsFoundByItsTemplate) {
    orgtest::TestDatabase db;
    db.Exec("insert into AD02 (WID,RID,TID,LX) values ('W1','u''1','T1',0)");
    db.Exec("insert into AD02 (WID,RID,TID,LX) values ('W2','u''1','T2',0)");
    // Starts with a leftover value to show that a search without a result clears it: the call
    // succeeds and the id is empty.
    std::string wid = "stale";
    std::string error;
    ASSERT_TRUE(persons::UnitRecordId(db.Db(), "u'1", "T2", wid, error)) << error;
    EXPECT_EQ(wid, "W2");
    ASSERT_TRUE(persons::UnitRecordId(db.Db(), "u'1", "T3", wid, error)) << error;
    EXPECT_EQ(wid, "") << "none yet: a new one is made";
    CAdoDatabase closed;
    // Here the false result marks a failed search, whereas a missing record returns true.
    EXPECT_FALSE(persons::UnitRecordId(closed, "u'1", "T2", wid, error));
    EXPECT_FALSE(error.empty());
}
