// A connection restricted to the tables of a policy: what a service running its clients' statements needs.
#include "platform/ado/sql/SqlLexer.h"
#include "tests/platform/ado/AdoTestSupport.h"

namespace {

// Compares without regard to letter case. The policies below also pass the first four characters
// of a name to test for a prefix; a name shorter than that, such as t, is compared whole and does
// not match LSB_.
bool Upper(std::string_view name, std::string_view expected) {
    return ado::sql::EqualsNoCase(name, expected);
}

// Sets up three tables with different rights: the rows of t may be used but its definition may not
// change, hidden is closed altogether, and LSB_B is open to both through its prefix.
class TablePolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_conn = adotest::OpenNew(adotest::Backend::Sqlite, m_dir.File("policy.db"));
        // The tables are made before the policy is set, because under it neither t nor hidden
        // could be created.
        for (const char* sql : {"create table t (id varchar(10), mc varchar(10))", "create table hidden (x int)",
                                "create table LSB_B (id varchar(10))"}) {
            ASSERT_TRUE(m_conn->Execute(sql)) << sql;
        }
        ado::TablePolicy policy;
        policy.mayUseRows = [](std::string_view table) {
            return Upper(table, "t") || Upper(table.substr(0, 4), "LSB_");
        };
        policy.mayChangeDefinition = [](std::string_view table) { return Upper(table.substr(0, 4), "LSB_"); };
        ASSERT_TRUE(m_conn->RestrictToOwnDatabase(true));
        ASSERT_TRUE(m_conn->RestrictTables(policy));
    }

    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
};

// The statements run in order on one connection and build on each other: LSB_A has to be created
// before it can be dropped. A refused one must leave the connection usable for those after it.
TEST_F(TablePolicyTest, StatementsReachOnlyThePolicysTables) {
    struct Case {
        const char* sql;
        bool runs;
    } cases[] = {
        {"insert into t (id, mc) values ('1', 'a')", true},
        {"update t set mc='b' where id='1'", true},
        {"select * from hidden", false},
        {"insert into t select x, x from hidden", false},
        {"select name from sqlite_master", false},
        {"create table LSB_A (id varchar(10), rid varchar(10))", true},
        {"alter table LSB_B add column rid varchar(10)", true},
        {"drop table LSB_A", true},
        {"create table other (x int)", false},
        {"alter table t add column z varchar(5)", false}, // also the forms the stand-in emulates
        {"alter table t alter column mc varchar(20)", false},
        {"drop table hidden", false},
        {"create view v as select * from t", false},
        {"create trigger g after insert on t begin delete from t; end", false},
        {"create temp table LSB_T (x int)", false},
        {"delete from t", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_conn->Execute(c.sql), c.runs) << c.sql << ": " << m_conn->GetLastError().GetDescription();
    }
}

// Order matters here too. The first three renames are refused, so LSB_B keeps its name until the
// fifth makes it LSB_C, which the sixth then alters. Renaming t to LSB_T fails although the new
// name is allowed, because the definition of t may not change.
TEST_F(TablePolicyTest, ARenamedTableTakesOnlyANameItCouldBeCreatedWith) {
    struct Case {
        const char* sql;
        bool runs;
    } cases[] = {
        {"alter table LSB_B rename to AD99", false},    {"alter table LSB_B rename to \"hidden2\"", false},
        {"alter table main.LSB_B rename to t2", false}, {"alter table t rename to LSB_T", false},
        {"alter table LSB_B rename to [LSB_C]", true},  {"alter table LSB_C rename column id to rid", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_conn->Execute(c.sql), c.runs) << c.sql << ": " << m_conn->GetLastError().GetDescription();
    }
    // Reading rid from LSB_C works only if both allowed changes, the table's new name and the
    // column's, took effect.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(rs->Open("select rid from LSB_C", m_conn)) << rs->GetLastError().GetDescription();
    EXPECT_FALSE(rs->Open("select * from AD99", m_conn));
}

TEST_F(TablePolicyTest, RowsOfAllowedTablesAreWrittenThroughRecordsets) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The condition 1=0 selects no rows; the recordset is opened only for its columns, so that
    // AddNew has something to fill.
    ASSERT_TRUE(rs->Open("select * from t where 1=0", m_conn));
    ASSERT_TRUE(rs->AddNew());
    ASSERT_TRUE(rs->PutCollect("id", ado::Variant("7")));
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    ado::RecordsetPtr hidden = ado::Recordset::Create();
    // The policy is applied to the table named, so the open fails even though no row would come
    // back.
    EXPECT_FALSE(hidden->Open("select * from hidden where 1=0", m_conn));
}

// A statement kept from a row written earlier is checked again under a changed policy.
TEST_F(TablePolicyTest, ANarrowedPolicyRefusesAFormItAllowedBefore) {
    ASSERT_TRUE(m_conn->Execute("insert into t (id, mc) values ('1', 'a')")) << m_conn->GetLastError().GetDescription();
    ado::TablePolicy narrowed;
    // The new policy takes the place of the first one. It allows rows only in tables with the
    // prefix, so t drops out.
    narrowed.mayUseRows = [](std::string_view table) { return Upper(table.substr(0, 4), "LSB_"); };
    ASSERT_TRUE(m_conn->RestrictTables(narrowed));
    // This differs from the earlier insert only in its values, so a statement kept from that one
    // could serve it again.
    EXPECT_FALSE(m_conn->Execute("insert into t (id, mc) values ('2', 'b')"));
}

} // namespace
