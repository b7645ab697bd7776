/*
 * Tests the database access class from connection strings to queries, schema lookups and batches.
 * Most tests run on a real file in a temporary directory; the SQL Server and Oracle catalogue
 * queries are only captured as text, and the batch tests run on two backends. The database kind in
 * m_iDbType selects the connection string and the catalogue query. Failures come back as false or
 * an empty result, with the reason in m_strError, which a later success does not clear.
 */
#include "common/db/CAdoDatabase.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using adotest::Backend;

// The base class is usable but refuses the work: its operations return false or an empty text and
// leave m_strError empty, so a caller gets no reason from it.
TEST(CDataAccess, BareInterfaceOnlyFails) {
    CDataAccess access;
    EXPECT_FALSE(access.OpenRecordset("select 1", ado::Recordset::Create()));
    EXPECT_FALSE(access.OpenRecordsetForward("select 1", ado::Recordset::Create()));
    EXPECT_FALSE(access.WriteRecord({}, nullptr));
    EXPECT_FALSE(access.IsRemote());
    EXPECT_FALSE(access.ExecuteBatch({"x"}));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(access.WriteBlob("a#b#c", &bytes));
    EXPECT_FALSE(access.Execute("x"));
    EXPECT_EQ(access.QueryValue("x"), "");
    EXPECT_FALSE(access.RequestUpdate("1.0.0.0"));
    EXPECT_EQ(access.m_strError, "");
}

TEST(CAdoDatabase, ConnectionStringsOfEveryKind) {
    CAdoDatabase db;
    // Kind 3 depends on the password: with one it uses the Access ODBC driver and opens the file
    // exclusively, without one it gives the same Jet string as kind 0. Only kind 1 uses the
    // catalogue name, and kind 4 has no string at all.
    const struct {
        int kind;
        const char* password;
        const char* expected;
    } cases[] = {
        {0, "", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=S;Persist Security Info=False"},
        {1, "", "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=C;Data Source=S"},
        {2, "", "Provider=MSDAORA.1;Data Source=S;Persist Security Info=True"},
        {3, "pw", "DRIVER=Microsoft Access Driver (*.mdb);DBQ=S;Exclusive=1;"},
        {3, "", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=S;Persist Security Info=False"},
        {4, "", ""},
    };
    for (const auto& c : cases) {
        db.m_iDbType = c.kind;
        db.m_strSource = "S";
        db.m_strCatalog = "C";
        db.m_strPassword = c.password;
        EXPECT_EQ(db.BuildConnectionString(), c.expected) << c.kind;
    }
    // An empty catalogue still leaves its key in the string, as Initial Catalog= with no value.
    db.m_iDbType = 1;
    db.m_strCatalog.clear();
    EXPECT_EQ(db.BuildConnectionString(),
              "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=;Data Source=S");
    // BuildConnectionString only returns the text; RefreshConnectionString is what stores it in
    // the member.
    db.RefreshConnectionString();
    EXPECT_EQ(db.m_strConnectionString, db.BuildConnectionString());
}

TEST(CAdoDatabase, ErrorCauseFallsBackToTheCodesMessage) {
    // The description wins when there is one. Without it the code decides: a known code gives its
    // system message, a code such as 0x80040205 gives its distance from 0x80040200, here 5, and
    // other codes are printed in hex.
    EXPECT_EQ(CAdoDatabase::ErrorCause(ado::Error(ado::kErrFail, "desc")), "desc");
    EXPECT_EQ(CAdoDatabase::ErrorCause(ado::Error(ado::kErrPointer, "")), "无效指针");
    EXPECT_EQ(CAdoDatabase::ErrorCause(ado::Error(static_cast<ado::HResult>(0x80040205), "")), "IDispatch error #5");
    EXPECT_EQ(CAdoDatabase::ErrorCause(ado::Error(static_cast<ado::HResult>(0x80001234), "")),
              "Unknown error 0x80001234");
}

// Supplies an open Access-kind database with one empty table of three columns; the schema test
// below counts on exactly this table being there.
class CAdoDatabaseFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(Path()));
        ASSERT_TRUE(m_db.Connect(3, Path(), "", "Admin", "pemvobla")) << m_db.m_strError;
        ASSERT_TRUE(m_db.Execute("create table ad01 (id varchar(40), mc varchar(100), xh int)"));
    }
    std::string Path() const { return m_dir.File("TORVANData.db"); }

    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

TEST_F(CAdoDatabaseFile, ConnectStatesAndFailures) {
    EXPECT_TRUE(m_db.IsOpen());
    // A second connect keeps the open connection and stores the new values.
    EXPECT_TRUE(m_db.Connect(3, "/elsewhere.db", "", "Admin", ""));
    EXPECT_EQ(m_db.BuildConnectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/elsewhere.db;Persist Security Info=False");
    // The statement still succeeds because it runs on the first connection, although the stored
    // source now names another file. To really switch files, Close has to come before Connect.
    EXPECT_TRUE(m_db.Execute("select * from ad01"));
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_FALSE(m_db.m_pConnection);

    CAdoDatabase missing;
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Connect(3, m_dir.File("none.db"), "", "Admin", "pemvobla"));
    EXPECT_EQ(missing.m_strError.rfind("连接失败!错误原因:", 0), 0u);
    EXPECT_FALSE(missing.IsOpen());
    ASSERT_TRUE(missing.m_pConnection); // kept, closed, for the next try
    // The raw pointer is remembered to prove that the next Connect reopens the same object instead
    // of making a new one.
    const ado::Connection* kept = missing.m_pConnection.get();
    EXPECT_TRUE(missing.Connect(3, Path(), "", "Admin", ""));
    EXPECT_EQ(missing.m_pConnection.get(), kept);
    EXPECT_EQ(missing.m_strError.rfind("连接失败!错误原因:", 0), 0u); // an earlier failure stays

    CAdoDatabase unknown;
    EXPECT_FALSE(unknown.Connect(7, Path(), "", "", ""));
    EXPECT_EQ(unknown.m_strError.rfind("连接失败!错误原因:", 0), 0u);
}

// m_strError holds the last failure, not the state of the last call. Callers have to go by the
// return value and read the text only after a false.
TEST_F(CAdoDatabaseFile, ErrorTextStaysAfterSuccess) {
    EXPECT_FALSE(m_db.Execute("selec nonsense"));
    const std::string first = m_db.m_strError;
    EXPECT_EQ(first.rfind("错误原因:", 0), 0u);
    EXPECT_TRUE(m_db.Execute("insert into ad01 (id) values ('a')"));
    EXPECT_EQ(m_db.m_strError, first);
    EXPECT_FALSE(m_db.RequestUpdate("1.2.3.4"));
    EXPECT_EQ(m_db.m_strError, first);
}

TEST_F(CAdoDatabaseFile, QueryValueTexts) {
    EXPECT_EQ(m_db.QueryValue("select count(*) from ad01"), "0");
    // A marker text shows that a query without rows is no error: the result is empty and the
    // marker stays.
    m_db.m_strError = "before";
    EXPECT_EQ(m_db.QueryValue("select mc from ad01"), "");
    EXPECT_EQ(m_db.m_strError, "before");
    ASSERT_TRUE(m_db.Execute("insert into ad01 (id, xh) values ('a', 3)"));
    EXPECT_EQ(m_db.QueryValue("select mc from ad01"), ""); // null
    EXPECT_EQ(m_db.QueryValue("select xh, id from ad01"), "3");
    // An empty result can mean no row, a null or a failed query; only the error text tells the
    // last one apart.
    EXPECT_EQ(m_db.QueryValue("select nothing from nowhere"), "");
    EXPECT_EQ(m_db.m_strError.rfind("错误原因:", 0), 0u);
    EXPECT_EQ(m_db.GetRecordCount("select * from ad01"), 1);
    // The count is 0 for a failed query too, the same as for an empty table.
    EXPECT_EQ(m_db.GetRecordCount("select * from nowhere"), 0);
}

TEST_F(CAdoDatabaseFile, RowQueries) {
    // Nulls stand at the start, in the middle and in all columns, because the joined row treats
    // them differently by place.
    ASSERT_TRUE(m_db.Execute("insert into ad01 (id, mc, xh) values (null, 'b', 1)"));
    ASSERT_TRUE(m_db.Execute("insert into ad01 (id, mc, xh) values ('a', null, 2)"));
    ASSERT_TRUE(m_db.Execute("insert into ad01 (id, mc, xh) values (null, null, null)"));
    std::vector<std::string> out{"stale"};
    m_db.QueryRows("select id, mc, xh from ad01 order by xh", out);
    // A separator is written only once there is text before it: null, b, 1 gives b|1, while a,
    // null, 2 gives a||2. A joined row with leading nulls therefore cannot be split back into its
    // columns by position. The row of nulls comes first because SQLite sorts null lowest.
    EXPECT_EQ(out, (std::vector<std::string>{"", "b|1", "a||2"}));
    m_db.QueryColumn("select xh from ad01 order by xh", out);
    EXPECT_EQ(out, (std::vector<std::string>{"", "1", "2"}));
    // Here each column is an element of its own, so a null keeps its place as an empty text.
    m_db.QueryFirstRow("select id, mc from ad01 where xh=2", out);
    EXPECT_EQ(out, (std::vector<std::string>{"a", ""}));
    m_db.QueryFirstRow("select id from ad01 where 1=0", out);
    EXPECT_TRUE(out.empty());
}

TEST_F(CAdoDatabaseFile, FailedOpenLeavesTheRecordsetClosed) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    EXPECT_FALSE(m_db.OpenRecordset("select * from nowhere", rs));
    EXPECT_EQ(rs->GetState(), ado::adStateClosed);
    EXPECT_EQ(m_db.m_strError.rfind("错误原因:", 0), 0u);
    // The recordset that failed to open is used again, which works only because the failure left
    // it closed.
    ASSERT_TRUE(m_db.OpenRecordset("select * from ad01", rs));
    EXPECT_TRUE(rs->IsEOF());
    ado::RecordsetPtr forward = ado::Recordset::Create();
    ASSERT_TRUE(m_db.OpenRecordsetForward("select * from ad01", forward));
    // A forward-only recordset does not know its size in advance and reports -1, so loops over it
    // must test for the end instead of counting.
    EXPECT_EQ(forward->GetRecordCount(), -1);
}

TEST_F(CAdoDatabaseFile, SchemaOfAccessFile) {
    ASSERT_TRUE(m_db.Execute("create table TjBgl (lsid varchar(40), bm varchar(50))"));
    std::vector<std::string> tables, colTables, cols;
    m_db.GetSchema(tables, colTables, cols, "'tjbgl'");
    // The names come back in upper case and the filter ignores case. The table list has one entry
    // for each table, while colTables and cols run in parallel with one entry for each column.
    EXPECT_EQ(tables, std::vector<std::string>{"TJBGL"});
    EXPECT_EQ(colTables, (std::vector<std::string>{"TJBGL", "TJBGL"}));
    EXPECT_EQ(cols, (std::vector<std::string>{"LSID", "BM"}));
    // Pieces are not trimmed: the name behind the blank does not match.
    m_db.GetSchema(tables, colTables, cols, "'AD01', 'TJBGL'");
    EXPECT_EQ(tables, std::vector<std::string>{"AD01"});
    m_db.GetSchema(tables, colTables, cols, "");
    EXPECT_EQ(tables.size(), 2u);
    // An empty filter means no restriction: three columns of ad01 and two of TjBgl make five.
    EXPECT_EQ(cols.size(), 5u);
    m_db.GetSchema(tables, colTables, cols, "'MISSING'");
    EXPECT_TRUE(tables.empty());
}

// Captures the statements that the catalogue queries of SQL Server and Oracle send.
class RecordingDatabase : public CAdoDatabase {
protected:
    // Stores the statement and then fails like an unreachable server, so the exact SQL can be
    // checked without one.
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr) override {
        statements.push_back(strSql);
        m_strError = "错误原因:no server";
        return false;
    }

public:
    std::vector<std::string> statements;
};

TEST(CAdoDatabaseCatalogue, SchemaStatementsOfSqlServerAndOracle) {
    RecordingDatabase db;
    std::vector<std::string> tables, colTables, cols;
    db.m_iDbType = 1;
    // The filter is given in mixed case and must reach the statement as 'AD01','AD02'.
    db.GetSchema(tables, colTables, cols, "'ad01','AD02'");
    db.m_iDbType = 2;
    db.GetSchema(tables, colTables, cols, "");
    ASSERT_EQ(db.statements.size(), 2u);
    EXPECT_EQ(db.statements[0],
              "SELECT Object_name(syscolumns.id) as tn, syscolumns.name,systypes.name FROM syscolumns, systypes WHERE "
              "syscolumns.xusertype = systypes.xusertype AND syscolumns.id in (select Object_Id(name) from sysobjects "
              "where xtype='U')  AND Object_name(syscolumns.id) IN ('AD01','AD02') order by SysColumns.id");
    EXPECT_EQ(db.statements[1],
              "SELECT USER_TAB_COLS.TABLE_NAME,USER_TAB_COLS.COLUMN_NAME, USER_TAB_COLS.DATA_TYPE FROM USER_TAB_COLS "
              "inner join user_col_comments on user_col_comments.TABLE_NAME = USER_TAB_COLS.TABLE_NAME AND "
              "user_col_comments.COLUMN_NAME = USER_TAB_COLS.COLUMN_NAME  ORDER BY USER_TAB_COLS.TABLE_NAME");
    EXPECT_TRUE(tables.empty());
}

TEST(CAdoDatabaseCatalogue, NoConnectionFailsEveryOperation) {
    CAdoDatabase db;
    EXPECT_FALSE(db.Execute("select 1"));
    EXPECT_EQ(db.m_strError, "错误原因:无效指针");
    // Cleared so that the same message afterwards can only come from ExecuteBatch.
    db.m_strError.clear();
    EXPECT_FALSE(db.ExecuteBatch({"select 1"}));
    EXPECT_EQ(db.m_strError, "错误原因:无效指针");
    EXPECT_FALSE(db.OpenRecordset("select 1", ado::Recordset::Create()));
    EXPECT_EQ(db.QueryValue("select 1"), "");
}

// Batches on both backends: the statements run as one unit.
class BatchTest : public ::testing::TestWithParam<Backend> {
protected:
    // The connection is set directly instead of through Connect, so the kind has to be set by hand
    // to match the backend.
    void SetUp() override {
        m_db.m_pConnection = adotest::OpenNew(GetParam(), m_dir.File("batch.db"));
        m_db.m_iDbType = GetParam() == Backend::Sqlite ? 3 : 1;
        ASSERT_TRUE(m_db.Execute("create table t (id varchar(10) not null)")) << m_db.m_strError;
        // The unique index is what makes a repeated id fail in the batch below.
        ASSERT_TRUE(m_db.Execute("create unique index ix_t on t (id)"));
    }
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

TEST_P(BatchTest, FailureInTheThirdStatementKeepsNone) {
    // Every statement reads differently, so the error can only name the third.
    const std::vector<std::string> batch = {"insert into t (id) values ('a')", "insert into t values ('b')",
                                            "insert into t values ('a')", "insert into t values ('c')"};
    EXPECT_FALSE(m_db.ExecuteBatch(batch));
    EXPECT_EQ(m_db.m_strError.rfind("错误原因:", 0), 0u);
    // The error must end with the failing statement, and the size check makes sure that a cause
    // stands before it and that the subtraction below cannot wrap.
    const std::string tail = "\nSQL:" + batch[2];
    ASSERT_GT(m_db.m_strError.size(), tail.size());
    EXPECT_EQ(m_db.m_strError.substr(m_db.m_strError.size() - tail.size()), tail);
    // Zero rows show that the two inserts that had succeeded were taken back with the third.
    EXPECT_EQ(m_db.QueryValue("select count(*) from t"), "0");
    EXPECT_FALSE(m_db.m_pConnection->InTransaction());
}

TEST_P(BatchTest, SuccessfulAndEmptyBatches) {
    // An empty batch counts as success.
    EXPECT_TRUE(m_db.ExecuteBatch({}));
    EXPECT_TRUE(m_db.ExecuteBatch({"insert into t values ('a')", "insert into t values ('b')"}));
    EXPECT_EQ(m_db.QueryValue("select count(*) from t"), "2");
}

INSTANTIATE_TEST_SUITE_P(BothBackends, BatchTest, ::testing::Values(Backend::Sqlite, Backend::Odbc),
                         [](const auto& info) { return adotest::BackendName(info.param); });

} // namespace
