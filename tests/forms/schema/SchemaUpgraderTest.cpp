// The upgrade on real SQLite files, and its statements in the SQL Server and Oracle dialects.
#include "common/db/CAdoDatabase.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/schema/SchemaTables.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <tuple>

namespace {

// Counts what the upgrade runs, and can refuse the column-type change as some databases do.
class WatchedDatabase : public CAdoDatabase {
public:
    // A statement of the test itself, which the upgrade's count leaves out.
    [[nodiscard]] bool Unwatched(std::string strSql) { return CAdoDatabase::DoExecute(std::move(strSql)); }

    // Statements in the order they were handed over, single and batched ones in one flat list.
    std::vector<std::string> executed;
    bool refuseTypeChange = false;

protected:
    [[nodiscard]] bool DoExecute(std::string strSql) override {
        // Recorded before the refusal below, so a refused statement still counts as attempted.
        executed.push_back(strSql);
        // rfind with position 0 tests for a prefix. Only this one change is refused; the base
        // class never sees it, so the error text has to be set here.
        if (refuseTypeChange && strSql.rfind("ALTER TABLE AD01 ALTER COLUMN", 0) == 0) {
            m_strError = "错误原因:refused";
            return false;
        }
        return CAdoDatabase::DoExecute(strSql);
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& arrStatements) override {
        executed.insert(executed.end(), arrStatements.begin(), arrStatements.end());
        return CAdoDatabase::DoExecuteBatch(arrStatements);
    }
};

// Starts from a database file without any table. A test builds the state it needs, runs Upgrade,
// whose empty result means success, and then reads the schema, the rows and the log table AL01
// back.
class SchemaUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(m_dir.File("old.db")));
        ASSERT_TRUE(m_db.Connect(3, m_dir.File("old.db"), "", "Admin", "pemvobla")) << m_db.m_strError;
    }
    // ASSERT_TRUE leaves only this helper. A failing statement fails the test, but the test body
    // goes on after the call.
    void Exec(const std::string& sql) { ASSERT_TRUE(m_db.Unwatched(sql)) << sql << m_db.m_strError; }

    // The tables of the system's older empty database: AD01 to AS01 with the older columns, no AL01.
    void MakeOlderDatabase() {
        // ZWRQ is still a DATE here; the first migration turns it into text. AS01 below lacks
        // MBQX, which the upgrade has to add.
        Exec("create table AD01 (PID VARCHAR(40),ID VARCHAR(40) not null,MC VARCHAR(100) not null,LX INT,BZ MEMO,"
             "XB VARCHAR(2),ZT VARCHAR(4),CSRQ VARCHAR(50),XL VARCHAR(10),ZZMM VARCHAR(14),MZ VARCHAR(8),"
             "ZJ VARCHAR(50),CJGZSJ VARCHAR(50),DW VARCHAR(200),ZW VARCHAR(200),JG VARCHAR(200),ZZ VARCHAR(200),"
             "DABH VARCHAR(200),XH INT,SFZ VARCHAR(50),LXDH VARCHAR(13),SJ VARCHAR(11),YHM VARCHAR(20),"
             "YHMM VARCHAR(200),ZWRQ DATE)");
        Exec("alter table AD01 add constraint PK_AD01 primary key (ID)");
        Exec("create table AD02 (RID VARCHAR(50),WJM VARCHAR(50),SJ IMAGE,NR MEMO,LRR VARCHAR(10),QSRQ DATE,"
             "ZZRQ DATE,SBRQ DATE,ZT INT,BZ VARCHAR(200),LX INT,WID VARCHAR(40) not null,TID VARCHAR(40),"
             "TCRC VARCHAR(40),WCRC VARCHAR(40),NF INT,SBZT INT,YJID INT,BJXX VARCHAR(200),FS INT,ZDJH MEMO)");
        Exec("alter table AD02 add constraint PK_AD02 primary key (WID,WCRC)");
        Exec("create index IX_AD02_TID on AD02 (TID)");
        Exec("create table AD03 (RID VARCHAR(50),WID VARCHAR(40),PID VARCHAR(50),ID VARCHAR(50),WJM VARCHAR(255),"
             "BZ VARCHAR(255),LRR VARCHAR(10),WJDX VARCHAR(15),RQ DATE,SJ IMAGE,LX INT)");
        Exec("create table AS01 (YHM VARCHAR(16),YHQM VARCHAR(10),YHMM VARCHAR(100),QX INT)");
        // This date must come through the type change with its value, so the row has to exist
        // before the upgrade.
        Exec("insert into AD01 (ID, MC, ZWRQ) values ('p1', '张三', '2010-05-06')");
        Exec("insert into AS01 (YHM, QX) values ('admin', 1)");
    }

    // The names come back in table order, so back() is the column added last. GetSchema takes its
    // filter as a quoted list, hence the quotes around the name.
    std::vector<std::string> Columns(const std::string& table) {
        std::vector<std::string> tables, colTables, cols;
        m_db.GetSchema(tables, colTables, cols, "'" + table + "'");
        return cols;
    }

    adotest::TempDir m_dir;
    WatchedDatabase m_db;
    CSchemaUpgrader m_upgrader;
};

TEST_F(SchemaUpgrade, OlderDatabaseGainsLogTableColumnAndMigration) {
    MakeOlderDatabase();
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    EXPECT_EQ(Columns("AL01"), (std::vector<std::string>{"ID", "LX", "XH", "NR"}));
    // An added column goes to the end of an existing table.
    EXPECT_EQ(Columns("AS01").back(), "MBQX");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01 where LX=1 and XH=1 and "
                              "NR='ALTER TABLE AD01 ALTER COLUMN ZWRQ VARCHAR(10) NULL'"),
              "1");
    // AL01's key came with it; ZWRQ is text of 10 now and kept its value.
    ado::RecordsetPtr keys =
        m_db.m_pConnection->OpenSchema(ado::adSchemaPrimaryKeys, {ado::Variant(), ado::Variant(), "AL01"});
    // Checked before the read below, which needs a current row.
    ASSERT_TRUE(keys && !keys->IsEOF());
    EXPECT_EQ(adotest::Text(keys->GetCollect("PK_NAME")), "PK_AL01");
    ado::RecordsetPtr rs = ado::Recordset::Create();
    ASSERT_TRUE(m_db.OpenRecordset("select ZWRQ from AD01", rs));
    // A column that was still a date would report another type, even if its text looked the same.
    EXPECT_EQ(rs->GetField(0L).GetType(), ado::adVarWChar);
    EXPECT_EQ(adotest::Text(rs->GetCollect(0L)), "2010-05-06");

    // The attachment rows of a cell are found through an index on their cell.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01 where LX=1 and XH=2 and "
                              "NR='CREATE INDEX IF NOT EXISTS IX_AD03_PID ON AD03 (PID)'"),
              "1");
    EXPECT_EQ(m_db.QueryValue("select count(*) from pragma_index_info('IX_AD03_PID') where name='PID'"), "1");

    // The next start finds everything current and runs nothing.
    m_db.executed.clear();
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    // The message after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(m_db.executed.empty()) << m_db.executed.front();
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01"), "2");
}

TEST_F(SchemaUpgrade, MissingTablesAreCreatedWithKeysAndMissingColumnsAdded) {
    // AD01 exists with two columns and a row. The other tables have to be created, while AD01 may
    // only be extended, or the row would be lost.
    Exec("create table AD01 (ID VARCHAR(40) not null, MC VARCHAR(100))");
    Exec("insert into AD01 values ('u1', '单位')");
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    const ColumnDefs defs = schema::CheckedDefinitions();
    std::vector<std::string> tables, colTables, cols;
    m_db.GetSchema(tables, colTables, cols, schema::kCheckedTableFilter);
    // The filter covers all checked tables, so equal counts mean that the created tables and the
    // extended AD01 add up to the whole definition.
    EXPECT_EQ(cols.size(), defs.size());
    EXPECT_EQ(m_db.QueryValue("select MC from AD01 where ID='u1'"), "单位");
    EXPECT_FALSE(m_db.Unwatched("insert into AD02 (WID) values (null)")); // WID is not null
    Exec("insert into AD02 (WID) values ('w')");
    // 'w' and 'W' collide because the key compares text without regard to case.
    EXPECT_FALSE(m_db.Unwatched("insert into AD02 (WID) values ('W')")); // and the key
}

TEST_F(SchemaUpgrade, HandAddedColumnIsDropped) {
    MakeOlderDatabase();
    // Brings the database up to date first, so the only differences left for the later runs are
    // the ones made by hand.
    ASSERT_EQ(m_upgrader.Upgrade(m_db), "");
    // With another column missing, and alone.
    Exec("alter table AD02 add EXTRA VARCHAR(5)");
    // AD02 now has one column too many and AD03 one too few, so the total number of columns is as
    // defined. Only a comparison by name finds both.
    Exec("alter table AD03 drop column LX");
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    EXPECT_EQ(Columns("AD02").size(), schema::TableDefinitions("AD02").size());
    EXPECT_EQ(Columns("AD03").back(), "LX");
    // Nothing is missing this time, so the extra column alone must be enough to start the
    // clean-up.
    Exec("alter table AD02 add EXTRA2 INT");
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    const auto ad02 = Columns("AD02");
    EXPECT_EQ(std::count(ad02.begin(), ad02.end(), "EXTRA2"), 0);
}

TEST_F(SchemaUpgrade, RenamedColumnIsAddedUnderItsNameAndTheOtherDropped) {
    MakeOlderDatabase();
    ASSERT_EQ(m_upgrader.Upgrade(m_db), "");
    Exec("alter table AS01 drop column YHQM");
    Exec("alter table AS01 add FULLNAME VARCHAR(10)"); // as many columns as defined, one under another name
    // A count for the table would see no difference: four older columns plus MBQX make five before
    // and after. The names decide.
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    const auto as01 = Columns("AS01");
    EXPECT_EQ(std::count(as01.begin(), as01.end(), "YHQM"), 1);
    EXPECT_EQ(std::count(as01.begin(), as01.end(), "FULLNAME"), 0);
    EXPECT_EQ(as01.size(), 5u);
}

// A column name read out of the file is no statement text: "WID X" would have dropped WID and its
// values at every start while the upgrade reported success.
TEST_F(SchemaUpgrade, ExtraColumnWithAnUnsafeNameIsReportedNotDropped) {
    MakeOlderDatabase();
    ASSERT_EQ(m_upgrader.Upgrade(m_db), "");
    // This row shows whether WID and its values survived.
    Exec("insert into AD02 (WID, WCRC, WJM) values ('w1', 'c1', '档案')");
    Exec("alter table AD02 add [WID X] VARCHAR(5)");
    Exec("alter table AD02 add EXTRA VARCHAR(5)");
    // The result names table and column, so that someone can remove the column by hand.
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "字段名不是有效的标识符，无法删除：AD02.WID X");
    EXPECT_EQ(m_db.QueryValue("select WJM from AD02 where WID='w1'"), "档案");
    const auto ad02 = Columns("AD02");
    EXPECT_EQ(std::count(ad02.begin(), ad02.end(), "WID"), 1);
    EXPECT_EQ(std::count(ad02.begin(), ad02.end(), "WID X"), 1);
    // The refused name does not hold up the others: EXTRA goes in the same run although "WID X"
    // stays.
    EXPECT_EQ(std::count(ad02.begin(), ad02.end(), "EXTRA"), 0);
}

// Files of earlier builds named our own collations in their columns; after the upgrade SQLite alone
// checks and changes them.
TEST_F(SchemaUpgrade, FileOfAnEarlierBuildBecomesAPlainSqliteFile) {
    MakeOlderDatabase();
    ASSERT_EQ(m_upgrader.Upgrade(m_db), "");
    // The definition is edited behind the back of CAdoDatabase. An open connection could go on
    // with the schema it had already read, so it is closed here and opened again after the edit.
    m_db.Close();
    const std::string path = m_dir.File("old.db");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // raw is captured by reference, so the same helper also serves the second handle opened
    // further down.
    auto run = [&](const char* sql) { return sqlite3_exec(raw, sql, nullptr, nullptr, nullptr); };
    // What an earlier build declared: the table's columns with its own collation.
    sqlite3_create_collation(raw, "PINYIN", SQLITE_UTF8, nullptr,
                             [](void*, int na, const void* a, int nb, const void* b) {
                                 // SQLite passes lengths in bytes and no terminating zero, so both
                                 // views are built from pointer and length. The collation is
                                 // registered on this handle only.
                                 return std::string_view(static_cast<const char*>(a), na)
                                     .compare(std::string_view(static_cast<const char*>(b), nb));
                             });
    // SQLite refuses changes to sqlite_master unless this is on.
    ASSERT_EQ(run("pragma writable_schema=on"), SQLITE_OK);
    // Changes only the stored text of AD01's definition; its rows stay as they are.
    ASSERT_EQ(run("update sqlite_master set sql=replace(sql, 'COLLATE NOCASE', 'COLLATE PINYIN') where name='AD01'"),
              SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_TRUE(m_db.Connect(3, path, "", "Admin", "pemvobla")) << m_db.m_strError;
    // Both migrations are already in the log from the first run, so the foreign collation is what
    // this run has to deal with.
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    EXPECT_EQ(m_db.QueryValue("select MC from AD01 where ID='p1'"), "张三");
    m_db.Close();
    // This handle knows no PINYIN. If the name were still in the file, comparing AD01's text would
    // fail.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string check;
    sqlite3_exec(
        raw, "pragma integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0];
            return 0;
        },
        &check, nullptr);
    EXPECT_EQ(check, "ok");
    // The new ID has to be compared with 'p1' in the key, which needs the column's collation.
    EXPECT_EQ(run("insert into AD01 (ID, MC) values ('p2', 'b')"), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

TEST_F(SchemaUpgrade, FailedMigrationIsReportedAndRunsAgainNextTime) {
    MakeOlderDatabase();
    m_db.refuseTypeChange = true;
    // The result is the statement that failed, not the error text of the database.
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "ALTER TABLE AD01 ALTER COLUMN ZWRQ VARCHAR(10) NULL");
    // A refused statement is not logged, and the index migration after it has no row either.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01"), "0");
    m_db.refuseTypeChange = false;
    EXPECT_EQ(m_upgrader.Upgrade(m_db), "");
    // The log decides what is still open. With no rows in it, both migrations were due in the
    // second run, which gives the two rows.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01"), "2");
}

// A single checked table is enough for the others to be created, as the test that starts with AD01
// alone shows. With none at all the check reports an error and creates nothing in their place.
// Both error texts are joined without a separator, the check's first.
TEST_F(SchemaUpgrade, DatabaseWithoutTheTablesIsReported) {
    // The check's text, then the text of the migration that cannot run without AD01.
    EXPECT_EQ(m_upgrader.Upgrade(m_db),
              "没有获到得数据库的字段列表！ALTER TABLE AD01 ALTER COLUMN ZWRQ VARCHAR(10) NULL");
}

TEST(SchemaUpgraderDefinitions, StatisticsTableDefinition) {
    CSchemaUpgrader upgrader;
    // Fills m_arrDefinitions without a database; the key column comes first and may not be null.
    upgrader.DefineTJBGL();
    ASSERT_EQ(upgrader.m_arrDefinitions.size(), 8u);
    EXPECT_EQ(upgrader.m_arrDefinitions.front().strColumn, "LSID");
    EXPECT_TRUE(upgrader.m_arrDefinitions.front().bKey);
    EXPECT_FALSE(upgrader.m_arrDefinitions.front().bNullable);
}

// A SQL Server or Oracle database whose catalogue lists the older tables: the statements are recorded.
class DialectDatabase : public CAdoDatabase {
public:
    // Sets the database type without connecting to a server. The catalogue is a small SQLite table
    // with the columns of the older system, so that the upgrade still reads a real recordset.
    DialectDatabase(int kind, const adotest::TempDir& dir) {
        m_iDbType = kind;
        m_catalogue = adotest::OpenNew(adotest::Backend::Sqlite, dir.File("catalogue.db"));
        EXPECT_TRUE(m_catalogue->Execute("create table cat (tn varchar(10), name varchar(10))"));
        // One transaction for all the rows, so that SQLite does not commit each insert on its own.
        EXPECT_TRUE(m_catalogue->BeginTrans());
        for (const ColumnDef& def : schema::CheckedDefinitions()) {
            // Leaves out the log table and MBQX, so the upgrade has exactly one table to create
            // and one column to add.
            if (def.strTable != "AL01" && def.strColumn != "MBQX") {
                EXPECT_TRUE(
                    m_catalogue->Execute("insert into cat values ('" + def.strTable + "', '" + def.strColumn + "')"));
            }
        }
        EXPECT_TRUE(m_catalogue->CommitTrans());
    }

protected:
    // The query itself is only kept for the test, since its dialect would not run on SQLite. The
    // answer is the catalogue in three fields: table, column and an empty text.
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr rs) override {
        opened.push_back(strSql);
        return rs->Open("select tn, name, '' from cat", m_catalogue);
    }
    [[nodiscard]] bool DoExecute(std::string strSql) override {
        // Nothing is executed, and success is reported so that the upgrade runs through to its
        // last statement.
        executed.push_back(strSql);
        return true;
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& arrStatements) override {
        executed.insert(executed.end(), arrStatements.begin(), arrStatements.end());
        return true;
    }

public:
    // A count of "0" for every question makes the log look empty, so both migrations are due.
    std::string QueryValue(std::string) override { return "0"; }

    std::vector<std::string> opened;
    std::vector<std::string> executed;
    ado::ConnectionPtr m_catalogue;
};

TEST(SchemaUpgraderDialects, SqlServerAndOracleStatements) {
    // The statements up to the first migration, in the order they must run: the table before its
    // key, then the missing column, then the type change.
    const struct {
        int kind;
        std::vector<std::string> statements;
    } cases[] = {
        {1,
         {"create table AL01 (ID NVARCHAR(40) not null,LX INT,XH INT,NR NVARCHAR(255))",
          "alter table AL01 add constraint PK_AL01 primary key (ID)", "alter table AS01 add MBQX TEXT ",
          "ALTER TABLE AD01 ALTER COLUMN ZWRQ NVARCHAR(10) NULL"}},
        {2,
         {"create table AL01 (ID VARCHAR2(40) not null,LX INTEGER,XH INTEGER,NR VARCHAR2(255))",
          "alter table AL01 add constraint PK_AL01 primary key (ID)", "alter table AS01 add MBQX CLOB ",
          "ALTER TABLE AD01 ALTER COLUMN ZWRQ VARCHAR2(10) NULL"}},
    };
    for (const auto& c : cases) {
        adotest::TempDir dir;
        DialectDatabase db(c.kind, dir);
        CSchemaUpgrader upgrader;
        EXPECT_EQ(upgrader.Upgrade(db), "");
        // The migrations, each followed by its line in the log.
        const std::string index = "CREATE INDEX IX_AD03_PID ON AD03 (PID)";
        // The three more are the log row of the type change, the index statement and its log row.
        // With four listed statements that makes seven: 0 to 3 as listed, 4 log, 5 index, 6 log.
        ASSERT_EQ(db.executed.size(), c.statements.size() + 3) << c.kind;
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            EXPECT_EQ(db.executed[i], c.statements[i]);
        }
        const std::size_t logged = c.statements.size();
        // Position in the list, migration number and logged statement: 4 with "1" and 6 with "2".
        for (const auto& [at, number, statement] :
             {std::tuple{logged, "1", c.statements.back()}, std::tuple{logged + 2, "2", index}}) {
            const std::string& log = db.executed[at];
            // The ID between this beginning and the part checked below is left open; all other
            // values are compared.
            EXPECT_EQ(log.rfind("insert into AL01 (ID,LX,XH,NR) values ('", 0), 0u);
            EXPECT_NE(log.find(std::string("',1,") + number + ",'" + statement + "')"), std::string::npos) << log;
        }
        // Unlike the SQLite statement, this one has no IF NOT EXISTS.
        EXPECT_EQ(db.executed[logged + 1], index);
        // One schema query has to serve all five tables.
        ASSERT_EQ(db.opened.size(), 1u);
        EXPECT_NE(db.opened[0].find("IN ('AD01','AD02','AD03','AS01','AL01')"), std::string::npos);
    }
}

} // namespace
