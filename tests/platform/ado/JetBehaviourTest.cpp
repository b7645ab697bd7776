// The Access kind on SQLite behaves as Access did.
#include "platform/ado/sqlite/SqliteDb.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using adotest::Text;

// Exec, Column and PrimaryKey work through m_conn. A test that assigns another connection to it
// sends the helpers there, which the tests on file sharing use.
class JetBehaviour : public ::testing::Test {
protected:
    void SetUp() override { m_conn = adotest::OpenNew(adotest::Backend::Sqlite, Path()); }
    std::string Path() const { return m_dir.File("jet.db"); }
    void Exec(const std::string& sql) {
        ASSERT_TRUE(m_conn->Execute(sql)) << sql << ": " << m_conn->GetLastError().GetDescription();
    }
    // Gives the first column of the result as texts. A query that cannot be opened leaves a closed
    // recordset, which reports its end at once, so the list is empty beside the failure that Query
    // has recorded.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        ado::RecordsetPtr rs = adotest::Query(m_conn, sql);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            out.push_back(Text(rs->GetCollect(0L)));
        }
        return out;
    }
    // Gives one "name:column" entry for each column of the key, in the order of the schema rowset,
    // and an empty list for a table without a key. The order shows a compound key's column
    // sequence.
    std::vector<std::string> PrimaryKey(const std::string& table) {
        std::vector<std::string> out;
        ado::RecordsetPtr rs = m_conn->OpenSchema(ado::adSchemaPrimaryKeys, {ado::Variant(), ado::Variant(), table});
        for (; rs && !rs->IsEOF(); rs->MoveNext()) {
            out.push_back(Text(rs->GetCollect("PK_NAME")) + ":" + Text(rs->GetCollect("COLUMN_NAME")));
        }
        return out;
    }

    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
};

TEST_F(JetBehaviour, DeclaredTypesGiveAccessFieldTypesAndKeepText) {
    Exec("create table t (a varchar(40), b memo, c date, d image, e int, f double, g text(8), h long, i currency)");
    // All values are written as text. '007' must keep its zeros in the text columns, while '42'
    // has to become an integer.
    Exec("insert into t (a, b, c, e, f) values ('007', '007', '2013-9-1', '42', '1.5')");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t");
    // Type and defined size in column order. For varchar(40) and text(8) the size is the declared
    // length, and for numbers and dates it is the size of the value: 4 for an integer, 8 for a
    // double, date or currency.
    const std::vector<std::pair<int, long>> expected = {{ado::adVarWChar, 40}, {ado::adLongVarWChar, 536870910},
                                                        {ado::adDate, 8},      {ado::adLongVarBinary, 1073741823},
                                                        {ado::adInteger, 4},   {ado::adDouble, 8},
                                                        {ado::adVarWChar, 8},  {ado::adInteger, 4},
                                                        {ado::adCurrency, 8}};
    for (long i = 0; i < static_cast<long>(expected.size()); ++i) {
        EXPECT_EQ(rs->GetField(i).GetType(), expected[i].first) << rs->GetField(i).GetName();
        EXPECT_EQ(rs->GetField(i).GetDefinedSize(), expected[i].second) << rs->GetField(i).GetName();
    }
    EXPECT_EQ(rs->GetCollect("b").GetKind(), ado::Variant::Kind::Text);
    EXPECT_EQ(Text(rs->GetCollect("b")), "007");
    EXPECT_EQ(Text(rs->GetCollect("a")), "007");
    EXPECT_EQ(rs->GetCollect("c").GetKind(), ado::Variant::Kind::Date);
    // The date was written as 2013-9-1 and comes back with two-digit month and day, and without a
    // time because it is midnight.
    EXPECT_EQ(Text(rs->GetCollect("c")), "2013-09-01");
    EXPECT_EQ(rs->GetCollect("e").GetKind(), ado::Variant::Kind::Integer);
}

TEST_F(JetBehaviour, TextComparesWithoutCaseAndSortsChineseByPinyin) {
    Exec("create table t (id varchar(10), mc varchar(20))");
    for (const char* name : {"张三", "李四", "王五", "admin", "Bob", "阿姨"}) {
        Exec(std::string("insert into t (id, mc) values ('x', '") + name + "')");
    }
    EXPECT_EQ(Column("select mc from t where mc='ADMIN'"), std::vector<std::string>{"admin"});
    // By plain bytes a capital B would come before a small a; admin stands before Bob because case
    // is ignored. The Chinese names follow in the order a, li, wang, zhang.
    EXPECT_EQ(Column("select mc from t order by mc"),
              (std::vector<std::string>{"admin", "Bob", "阿姨", "李四", "王五", "张三"}));
    // All six rows have the id 'x', so grouping gives one group with a count of 6.
    EXPECT_EQ(Column("select count(*) from t group by id"), std::vector<std::string>{"6"});
}

TEST_F(JetBehaviour, DatesCompareByValueWhateverTheirText) {
    Exec("create table t (qsrq date)");
    Exec("insert into t values ('2013-09-13')");
    Exec("insert into t values ('2012-12-31 23:59:59')");
    Exec("insert into t values (#2014-1-2#)");
    // The slashed form is read month first: 3/4/2015 is the 4th of March, as the next checks show.
    Exec("insert into t values (#3/4/2015#)");
    // Compared as text, '2013-09-13' would come before '2013-1-1', because 0 sorts before 1, and
    // the row would be lost. Compared as dates it lies inside the year.
    EXPECT_EQ(Column("select qsrq from t where qsrq>='2013-1-1' and qsrq<='2013-12-31' order by qsrq"),
              std::vector<std::string>{"2013-09-13"});
    EXPECT_EQ(Column("select qsrq from t where qsrq>=#2014-1-1# order by qsrq"),
              (std::vector<std::string>{"2014-01-02", "2015-03-04"}));
    // The earliest date is last in descending order, and it keeps its time of day.
    EXPECT_EQ(Column("select qsrq from t order by qsrq desc").back(), "2012-12-31 23:59:59");
}

TEST_F(JetBehaviour, TopLimitsRowsAtEveryLevel) {
    Exec("create table t (n int)");
    for (int i = 1; i <= 5; ++i) {
        Exec("insert into t values (" + std::to_string(i) + ")");
    }
    // The limit applies after the sorting, so the two highest numbers remain.
    EXPECT_EQ(Column("SELECT TOP 2 n FROM t ORDER BY n DESC"), (std::vector<std::string>{"5", "4"}));
    EXPECT_EQ(Column("select distinct top 1 n from t order by n;"), std::vector<std::string>{"1"});
    // The limit inside the subquery must stay there: it picks 1 and 2, and the outer query returns
    // both.
    EXPECT_EQ(Column("select n from t where n in (select top 2 n from t order by n) order by n"),
              (std::vector<std::string>{"1", "2"}));
    // The words TOP 3 inside a quoted text are data and must come through unchanged.
    EXPECT_EQ(Column("select 'TOP 3' from t where n=1"), std::vector<std::string>{"TOP 3"});
}

TEST_F(JetBehaviour, PrimaryKeyConstraintIsAUniqueIndexReportedAsKey) {
    Exec("create table t (id varchar(40) not null, wcrc varchar(10), mc varchar(10))");
    Exec("alter table t add constraint PK_t primary key (id,wcrc)");
    // The table is asked for as T although it was created as t, so the lookup ignores case. The
    // columns come in the order of the key.
    EXPECT_EQ(PrimaryKey("T"), (std::vector<std::string>{"PK_t:id", "PK_t:wcrc"}));
    Exec("insert into t (id, wcrc) values ('a', '1')");
    // 'A' and 'a' are the same value in a text key, so this row is a duplicate and gives the
    // integrity code.
    EXPECT_FALSE(m_conn->Execute("insert into t (id, wcrc) values ('A', '1')"));
    EXPECT_EQ(m_conn->GetLastError().GetCode(), ado::kErrIntegrity);
    // A table has at most one primary key: a second is refused while PK_t exists, even under
    // another name and on another column.
    EXPECT_FALSE(m_conn->Execute("alter table t add constraint PK2 primary key (mc)"));
    Exec("alter table t drop constraint PK_t");
    EXPECT_TRUE(PrimaryKey("t").empty());
    // After the drop a new key may be added. It keeps the column order written here, mc before id,
    // and not that of the table.
    Exec("alter table t add constraint pk_t primary key(mc,id)");
    EXPECT_EQ(PrimaryKey("t"), (std::vector<std::string>{"pk_t:mc", "pk_t:id"}));
}

TEST_F(JetBehaviour, InlinePrimaryKeyIsReportedAndCanBeDropped) {
    // Here the key is part of CREATE TABLE itself and was not added as an index afterwards.
    // Reporting and dropping must work on this form as well.
    Exec("create table t (id int, mc varchar(10), constraint PK_x primary key (id))");
    EXPECT_EQ(PrimaryKey("t"), std::vector<std::string>{"PK_x:id"});
    Exec("insert into t values (1, 'a')");
    Exec("alter table t drop constraint PK_x");
    EXPECT_TRUE(PrimaryKey("t").empty());
    // A second row with id 1 goes in, so the drop has removed the uniqueness too and not just the
    // report of a key.
    Exec("insert into t values (1, 'b')");
    EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"2"});
}

TEST_F(JetBehaviour, AlterColumnKeepsRowsAndIndexes) {
    Exec("create table ad01 (id varchar(40), zwrq date)");
    Exec("alter table ad01 add constraint PK_ad01 primary key (id)");
    Exec("create index ix_zwrq on ad01 (zwrq)");
    Exec("insert into ad01 values ('p1', '2010-05-06')");
    // The statement writes the names in capitals, and the table must still be found. The date
    // column turns into text of length 10 while its row, the key and the other index stay.
    Exec("ALTER TABLE AD01 ALTER COLUMN ZWRQ VARCHAR(10) NULL");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from ad01");
    EXPECT_EQ(rs->GetField("zwrq").GetType(), ado::adVarWChar);
    EXPECT_EQ(rs->GetField("zwrq").GetDefinedSize(), 10);
    EXPECT_EQ(Text(rs->GetCollect("zwrq")), "2010-05-06");
    EXPECT_EQ(PrimaryKey("ad01"), std::vector<std::string>{"PK_ad01:id"});
    // The index on the altered column is looked up in SQLite's own catalogue, which shows that it
    // still exists after the change.
    EXPECT_EQ(Column("select count(*) from sqlite_master where name='ix_zwrq'"), std::vector<std::string>{"1"});
    EXPECT_FALSE(m_conn->Execute("alter table ad01 alter column nope int"));
}

TEST_F(JetBehaviour, NotNullColumnIsAddedToATableWithRows) {
    Exec("create table t (id varchar(10))");
    Exec("insert into t values ('a')");
    // SQLite does not add a NOT NULL column to an existing table without a default value. The
    // existing row must therefore get values: an empty text for mc and 0 for sl, which gives "|0"
    // below.
    Exec("alter table t add mc varchar(20) not null");
    Exec("alter table t add sl int not null");
    Exec("alter table t add rq date not null");
    EXPECT_EQ(Column("select mc || '|' || sl from t"), std::vector<std::string>{"|0"});
    // The rule also holds for later rows: a null written to mc is refused.
    EXPECT_FALSE(m_conn->Execute("insert into t (id, mc) values ('b', null)"));
    // A column of this name exists by now, so adding it again is an error.
    EXPECT_FALSE(m_conn->Execute("alter table t add mc int"));
}

TEST_F(JetBehaviour, IndexedColumnIsDroppedWithItsIndexes) {
    Exec("create table t (id varchar(10), tid varchar(10), mc varchar(10))");
    Exec("create index ix_tid on t (tid)");
    Exec("alter table t add constraint PK_t primary key (id, tid)");
    Exec("insert into t values ('a', 'b', 'c')");
    Exec("alter table t drop column tid");
    // Both ix_tid and PK_t use the dropped column. The key goes as a whole and is not narrowed
    // down to id.
    EXPECT_EQ(Column("select count(*) from sqlite_master where type='index'"), std::vector<std::string>{"0"});
    // The other two values of the row survive, and joined together they read ac.
    EXPECT_EQ(Column("select id || mc from t"), std::vector<std::string>{"ac"});
}

// SQLite's own DROP COLUMN refuses a column of the primary key, so the table has to be built again
// without it. Unlike an added key, which is dropped whole, this one lives on over the remaining
// column a. It was declared without a name and is reported as PrimaryKey.
TEST_F(JetBehaviour, ColumnInTheTablesOwnKeyIsDroppedByRebuilding) {
    Exec("create table t (a int, b int, c varchar(5), primary key (a, b))");
    Exec("insert into t values (1, 2, 'x')");
    Exec("alter table t drop column b");
    EXPECT_EQ(Column("select a || c from t"), std::vector<std::string>{"1x"});
    EXPECT_EQ(PrimaryKey("t"), std::vector<std::string>{"PrimaryKey:a"});
}

TEST_F(JetBehaviour, FailedAlterLeavesTheTableAsItWas) {
    Exec("create table t (id varchar(10), n int)");
    Exec("insert into t values ('a', 1)");
    Exec("insert into t values ('a', 2)");
    // Two rows share the id 'a', so the key cannot be made. The failure must leave no half-made
    // key and both rows in place.
    EXPECT_FALSE(m_conn->Execute("alter table t add constraint PK_t primary key (id)"));
    EXPECT_TRUE(PrimaryKey("t").empty());
    EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"2"});
}

TEST_F(JetBehaviour, IndexFormsOfAccess) {
    Exec("create table t (id varchar(10))");
    // Access marks a primary key at the end of CREATE INDEX, and its DROP INDEX names the table as
    // well. SQLite knows neither form.
    Exec("create index ix on t (id) with primary");
    EXPECT_EQ(PrimaryKey("t"), std::vector<std::string>{"ix:id"});
    Exec("drop index ix on t");
    EXPECT_TRUE(PrimaryKey("t").empty());
}

TEST_F(JetBehaviour, OneStatementPerCall) {
    Exec("create table t (id varchar(10))");
    // A second statement makes the whole call fail before the first has run: the table exists
    // afterwards and holds no row.
    EXPECT_FALSE(m_conn->Execute("insert into t values ('a'); drop table t"));
    EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"0"});
    // A comment behind the semicolon is no second statement and does not hinder the call.
    Exec("insert into t values ('a');  -- a comment after the end");
}

// Rows written by statements that differ only in their values share one prepared statement: each row
// must still get its own values, as written, and a refused row must not hold up the next.
TEST_F(JetBehaviour, InsertsOfOneFormKeepEachRowsOwnValues) {
    Exec("create table t (k int, a varchar(20), n int)");
    Exec("create unique index uk on t (k)");
    struct Case {
        const char* sql;
        // Whether the statement is expected to succeed; a row that is refused must be missing from
        // the result below.
        bool runs;
    } cases[] = {
        {"insert into t (k, a, n) values (1, 'it''s', 7)", true},
        {"insert into t (k, a, n) values (2, '', 007)", true},
        {"insert into t (k, a, n) values (3, '42', -5)", true},
        {"insert into t (k, a, n) values (4, 'a,b)', '12')", true}, // text into a number column
        {"insert into t (k, a, n) values (5, 8, 9)", true},         // a number into a text column
        {"insert into t (k, a, n) values (1, 'taken', 1)", false},
        {"insert into t (k, a, n) values (6, '''', 0)", true},
        {"insert into t (k, a, n) values (7, 'x', 1.5)", true},
        {"insert into t (k, a, n) values (8, 'y', #2013-9-1#)", true},
    };
    // The order matters: the duplicate key 1 comes in the middle, so rows 6 to 8 show that the
    // shared statement still works after a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(m_conn->Execute(c.sql), c.runs) << c.sql << ": " << m_conn->GetLastError().GetDescription();
    }
    std::vector<std::string> rows;
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select k, a, n from t order by k");
    for (; !rs->IsEOF(); rs->MoveNext()) {
        rows.push_back(Text(rs->GetCollect(0L)) + "|" + Text(rs->GetCollect(1L)) + "|" + Text(rs->GetCollect(2L)));
    }
    // 007 and '12' are stored as the numbers 7 and 12, and the 8 in the text column becomes text.
    // Four quotes stand for a single one. The int column keeps 1.5 unrounded and the date as a
    // date. The refused row 'taken' does not appear.
    EXPECT_EQ(rows, (std::vector<std::string>{"1|it's|7", "2||7", "3|42|-5", "4|a,b)|12", "5|8|9", "6|'|0", "7|x|1.5",
                                              "8|y|2013-09-01"}));
}

TEST_F(JetBehaviour, AFullDiskAndAReadOnlyFileAreToldInTheSystemsWords) {
    Exec("create table t (a memo)");
    // No room left: the file may not grow by a page.
    Exec("PRAGMA max_page_count=" + Column("PRAGMA page_count").at(0));
    // The text is longer than the largest page SQLite has, 65536 bytes, so the insert needs at
    // least one more page than the limit set above allows.
    EXPECT_FALSE(m_conn->Execute("insert into t (a) values ('" + std::string(100000, 'x') + "')"));
    EXPECT_EQ(m_conn->GetLastError().GetDescription(), "磁盘空间已满，数据没有写入。");
    // query_only makes SQLite refuse writes on this connection as if the file were read-only,
    // without touching the permissions of the file.
    Exec("PRAGMA query_only=1");
    EXPECT_FALSE(m_conn->Execute("insert into t (a) values ('x')"));
    EXPECT_EQ(m_conn->GetLastError().GetDescription(),
              "数据库文件是只读的，不能写入（请检查数据库文件及其所在文件夹的写权限，或磁盘是否只读）。");
    // A fault of the statement keeps its own words.
    EXPECT_FALSE(m_conn->Execute("insert into nosuchtable (a) values ('x')"));
    EXPECT_NE(m_conn->GetLastError().GetDescription().find("nosuchtable"), std::string::npos);
}

// Only another connection holding the file is "in use"; a conflict inside one connection keeps SQLite's
// own words.
TEST_F(JetBehaviour, OnlyAnotherConnectionHoldingTheFileIsTheFileInUse) {
    Exec("create table t (id varchar(10))");
    Exec("insert into t values ('a')");
    // The fixture's own connection would hold the file as well, so it is closed before the cases
    // provoke their conflicts.
    ASSERT_TRUE(m_conn->Close());
    // Opens the file with SQLite directly and wraps the handle, so a failure arrives as a thrown
    // ado::Error whose text can be checked.
    auto open = [this] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        return std::make_unique<ado::sqlite::SqliteDb>(db);
    };
    const struct {
        const char* name;
        std::function<void(ado::sqlite::SqliteDb& db)> provoke;
        std::string expected; // a part of the description
    } cases[] = {
        {"another connection writes",
         [&](ado::sqlite::SqliteDb& db) {
             const auto other = open();
             // The exclusive lock lasts until the other connection is destroyed at the end of this
             // function, so the insert that follows runs into it.
             other->Exec("BEGIN EXCLUSIVE");
             db.Exec("insert into t values ('b')");
         },
         "文件已在使用中。"},
        {"a statement of the same connection reads the table",
         [](ado::sqlite::SqliteDb& db) {
             const ado::sqlite::Statement reading = db.Prepare("select id from t");
             // One step leaves the query standing on its first row, which keeps the table in use
             // inside this connection when the drop arrives. Should this ASSERT fail, it leaves
             // just the lambda, and the empty description is noticed below.
             ASSERT_EQ(sqlite3_step(reading.get()), SQLITE_ROW);
             db.Exec("drop table t");
         },
         "database table is locked"},
    };
    for (const auto& c : cases) {
        const auto db = open();
        // Stays empty unless an error is thrown, which is how a case without the expected conflict
        // is detected.
        std::string description;
        try {
            c.provoke(*db);
        } catch (const ado::Error& e) {
            description = e.GetDescription();
        }
        ASSERT_FALSE(description.empty()) << c.name << ": no failure";
        EXPECT_NE(description.find(c.expected), std::string::npos) << c.name << ": " << description;
    }
}

TEST_F(JetBehaviour, ExclusiveOpeningKeepsOthersOut) {
    ASSERT_TRUE(m_conn->Close());
    ado::ConnectionPtr first = ado::Connection::Create();
    const std::string odbcAccess = "DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + Path() + ";Exclusive=1;";
    // The exclusive opening goes through an Access driver string and the others through a Jet
    // string. Both lead to the same file, so the lock must hold between the two forms.
    ASSERT_TRUE(first->Open(odbcAccess, "Admin", "password")) << first->GetLastError().GetDescription();
    ado::ConnectionPtr second = ado::Connection::Create();
    EXPECT_FALSE(second->Open(adotest::JetConnectionString(Path())));
    EXPECT_EQ(second->GetLastError().GetDescription(), "文件已在使用中。");
    ASSERT_TRUE(first->Close());
    // The connection that was refused can be used again once the first has let go of the file.
    EXPECT_TRUE(second->Open(adotest::JetConnectionString(Path())));
}

TEST_F(JetBehaviour, AFileSharedWithinTheProcessLetsAWriterCommitBesideAReaderAndKeepsExclusiveOpenersOut) {
    Exec("create table t (id varchar(10))");
    Exec("insert into t values ('a')");
    Exec("insert into t values ('b')");
    // The fixture's connection must be closed before the file is opened in the shared mode, as the
    // checks on who holds it count on the two new connections alone.
    ASSERT_TRUE(m_conn->Close());
    const std::string shared = "DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + Path() + ";Exclusive=Process;";
    const std::string exclusive = "DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + Path() + ";Exclusive=1;";
    ado::ConnectionPtr reader = ado::Connection::Create();
    ado::ConnectionPtr writer = ado::Connection::Create();
    ASSERT_TRUE(reader->Open(shared, "Admin", "pw")) << reader->GetLastError().GetDescription();
    ASSERT_TRUE(writer->Open(shared, "Admin", "pw")) << writer->GetLastError().GetDescription();

    // A reader in the middle of its rows does not hold the writer's commit (a rollback journal would).
    ado::RecordsetPtr rows = ado::Recordset::Create();
    ASSERT_TRUE(rows->Open("select id from t", reader, ado::adOpenForwardOnly, ado::adLockReadOnly));
    ASSERT_FALSE(rows->IsEOF());
    ASSERT_TRUE(writer->BeginTrans());
    ASSERT_TRUE(writer->Execute("insert into t values ('c')"));
    EXPECT_TRUE(writer->CommitTrans()) << writer->GetLastError().GetDescription();
    // The reading ends here, so what keeps the exclusive opener out below is the open connections
    // and not an unfinished query.
    rows->Close();

    ado::ConnectionPtr other = ado::Connection::Create();
    // Both sharers are still open. After the reader closes, the writer alone must be enough to
    // keep the file.
    EXPECT_FALSE(other->Open(exclusive, "Admin", "pw"));
    EXPECT_EQ(other->GetLastError().GetDescription(), "文件已在使用中。");
    ASSERT_TRUE(reader->Close());
    EXPECT_FALSE(other->Open(exclusive, "Admin", "pw")) << "the writer still holds the file";
    ASSERT_TRUE(writer->Close());

    // Back in the rollback journal (file format bytes 1, 1): the file alone holds every row.
    EXPECT_FALSE(std::filesystem::exists(Path() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(Path() + "-shm"));
    // Twenty bytes reach just to offset 19, the second of the two format bytes. If the file cannot
    // be read, the zeros remain and the checks fail.
    char header[20] = {};
    std::ifstream(Path(), std::ios::binary).read(header, sizeof header);
    // In SQLite's header the bytes at 18 and 19 are the write and read versions: 1 stands for the
    // rollback journal and 2 for the write-ahead log.
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    ASSERT_TRUE(other->Open(exclusive, "Admin", "pw")) << other->GetLastError().GetDescription();
    // Column now reads through the exclusive connection. It finds 'c' as well, so the row
    // committed through the log has reached the file. The connection stays open and is what the
    // late opener meets.
    m_conn = other;
    EXPECT_EQ(Column("select id from t order by id"), (std::vector<std::string>{"a", "b", "c"}));

    // And the other way round: a file held exclusively is not shared.
    ado::ConnectionPtr late = ado::Connection::Create();
    EXPECT_FALSE(late->Open(shared, "Admin", "pw"));
    EXPECT_EQ(late->GetLastError().GetDescription(), "文件已在使用中。");
}

TEST_F(JetBehaviour, AFileLeftInWalModeByASharingProcessIsAPlainFileAgainOnceOpenedAlone) {
    Exec("create table t (id varchar(10))");
    ASSERT_TRUE(m_conn->Close());
    ado::ConnectionPtr shared = ado::Connection::Create();
    ASSERT_TRUE(shared->Open("DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + Path() + ";Exclusive=Process;"));
    ASSERT_TRUE(shared->Execute("insert into t values ('a')"));
    // The files as a process that ended without closing leaves them (the file and its log: the processes
    // that share a file keep its index in their own memory).
    const std::string left = m_dir.File("left.db");
    EXPECT_FALSE(std::filesystem::exists(Path() + "-shm"));
    // The copy has to be made while the connection is open: the inserted row may still be in the
    // log alone, and closing would fold the log into the file and remove it.
    for (const char* suffix : {"", "-wal"}) {
        std::filesystem::copy_file(Path() + suffix, left + suffix);
    }
    ASSERT_TRUE(shared->Close());

    m_conn = ado::Connection::Create();
    ASSERT_TRUE(m_conn->Open("DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + left + ";Exclusive=1;"));
    // The row is found in the copy, so the log lying beside it was taken into account on opening.
    EXPECT_EQ(Column("select id from t"), std::vector<std::string>{"a"});
    ASSERT_TRUE(m_conn->Close());
    // After the close no log is left and the format bytes are back to 1, so the single file can be
    // copied or opened by itself.
    EXPECT_FALSE(std::filesystem::exists(left + "-wal"));
    char header[20] = {};
    std::ifstream(left, std::ios::binary).read(header, sizeof header);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
}

// Whether a program other than this one could read the file now: a child process asks the system whether a
// lock of another process stands in the way of a reader's lock (SQLite's shared range), as a reader's would.
bool AnotherProgramReads(const std::string& path) {
    // File locks belong to a process, and F_GETLK does not report the caller's own. Asked from
    // here the range would look free whatever this process holds; a forked child does not inherit
    // the locks and so sees them as another program would.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct flock lock {};
        // A read lock conflicts with write locks alone, so another reader of the file would not
        // count as an obstacle.
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000 + 2; // SQLite's first shared byte, past its pending and reserved bytes
        lock.l_len = 510;
        // F_GETLK takes no lock. It sets the type to F_UNLCK when nothing stands in the way and
        // otherwise describes the lock that does. A file that cannot be opened counts as not
        // readable.
        const bool free = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
        ::_exit(free ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The answer travels in the exit status, 0 for readable. A child that ended in any other way
    // than by exiting counts as not readable.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(JetBehaviour, AFileWithReadersBesideLetsAReaderOfTheProcessReadBesideAWriterAndKeepsOtherProgramsOut) {
    Exec("create table t (id varchar(10))");
    Exec("insert into t values ('a')");
    ASSERT_TRUE(m_conn->Close());
    const std::string readers = "DRIVER=Microsoft Access Driver (*.mdb);DBQ=" + Path() + ";Exclusive=Readers;";
    ado::ConnectionPtr writer = ado::Connection::Create();
    ASSERT_TRUE(writer->Open(readers, "Admin", "pw")) << writer->GetLastError().GetDescription();
    ASSERT_TRUE(writer->Execute("insert into t values ('b')"));
    // No transaction is open at this point, so the lock against other programs is held between
    // statements too.
    EXPECT_FALSE(AnotherProgramReads(Path()));

    // A reader of the process reads what is committed while the writer's transaction is open, and the commit
    // goes through once the read is over.
    ado::ConnectionPtr reader = ado::Connection::Create();
    ASSERT_TRUE(reader->Open(readers, "Admin", "pw")) << reader->GetLastError().GetDescription();
    ASSERT_TRUE(writer->BeginTrans());
    ASSERT_TRUE(writer->Execute("insert into t values ('c')"));
    // From here on Column reads through the second connection, while 'c' has been inserted but not
    // committed on the first. The reader must see a and b without waiting, and c after the commit.
    m_conn = reader;
    EXPECT_EQ(Column("select id from t order by id"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(writer->CommitTrans()) << writer->GetLastError().GetDescription();
    EXPECT_EQ(Column("select id from t order by id"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(AnotherProgramReads(Path())) << "the process holds the file";

    // The file stays in the rollback journal all along (file format bytes 1, 1), as every other program expects.
    EXPECT_FALSE(std::filesystem::exists(Path() + "-wal"));
    char header[20] = {};
    std::ifstream(Path(), std::ios::binary).read(header, sizeof header);
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);
    // The process gives its lock up when one of its connections closes: the program closes its reader with the
    // first.
    ASSERT_TRUE(reader->Close());
    ASSERT_TRUE(writer->Close());
    // m_conn still refers to the reader, so this releases the last use of it before the file is
    // tried from outside.
    m_conn = nullptr;
    EXPECT_TRUE(AnotherProgramReads(Path()));
}

TEST_F(JetBehaviour, FilesThatAreNoDatabaseAreRefused) {
    const std::string junk = m_dir.File("junk.db");
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the file is opened below.
    std::ofstream(junk) << "this is not a database file at all, just some text that is long enough";
    const std::string empty = m_dir.File("empty.db");
    // Opening for writing creates a file of length zero.
    std::ofstream{empty};
    // SQLite by itself takes an empty file for a new database and can create a missing one. Here
    // both must be refused like the file of plain text, so that a wrong path does not pass for an
    // empty database.
    for (const std::string& path : {junk, empty, m_dir.File("missing.db")}) {
        ado::ConnectionPtr c = ado::Connection::Create();
        EXPECT_FALSE(c->Open(adotest::JetConnectionString(path))) << path;
        EXPECT_FALSE(c->GetLastError().GetDescription().empty());
    }
    // The file at Path() was made by the fixture, so creating it again has to fail.
    EXPECT_FALSE(ado::Connection::CreateDatabaseFile(Path())); // never over an existing file
}

TEST_F(JetBehaviour, RestrictedConnectionRunsOnlyOwnStatements) {
    Exec("create table t (id varchar(10))");
    ASSERT_TRUE(m_conn->RestrictToOwnDatabase(true));
    EXPECT_FALSE(m_conn->Execute("ATTACH DATABASE '" + m_dir.File("other.db") + "' AS other"));
    EXPECT_FALSE(m_conn->Execute("PRAGMA writable_schema=1"));
    EXPECT_FALSE(m_conn->Execute("select load_extension('x')"));
    Exec("insert into t values ('a')");
    Exec("alter table t add mc varchar(10) not null"); // our own catalogue reads still pass
    EXPECT_EQ(Column("select count(*) from t"), std::vector<std::string>{"1"});
}

TEST_F(JetBehaviour, SchemaRowsetsListTablesAndColumns) {
    Exec("create table b (x int)");
    Exec("create table a (y varchar(5), z date)");
    Exec("create view v as select * from a");
    ado::RecordsetPtr tables = m_conn->OpenSchema(ado::adSchemaTables);
    ASSERT_TRUE(tables);
    // The view v is listed with a type of its own, so the filter leaves the two tables.
    ASSERT_TRUE(tables->SetFilter("TABLE_TYPE='TABLE'"));
    std::vector<std::string> names;
    for (; !tables->IsEOF(); tables->MoveNext()) {
        names.push_back(Text(tables->GetCollect("TABLE_NAME")));
    }
    // The tables were created as b and then a, but the rowset lists them by name.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // The restriction is written as A and still finds the table a. Its columns come in the order
    // of the table, so the last one is z.
    ado::RecordsetPtr cols = m_conn->OpenSchema(ado::adSchemaColumns, {ado::Variant(), ado::Variant(), "A"});
    ASSERT_TRUE(cols);
    ASSERT_EQ(cols->GetRecordCount(), 2);
    ASSERT_TRUE(cols->MoveLast());
    EXPECT_EQ(Text(cols->GetCollect("COLUMN_NAME")), "z");
    EXPECT_EQ(cols->GetCollect("DATA_TYPE").ToInteger(), ado::adDate);
}

TEST_F(JetBehaviour, FilterShowsMatchingRowsOnly) {
    Exec("create table t (id varchar(10), n int)");
    for (int i = 1; i <= 4; ++i) {
        // Odd numbers get the id "odd" and even ones "Even", so rows 2 and 4 are the even ones.
        Exec("insert into t values ('" + std::string(i % 2 ? "odd" : "Even") + "', " + std::to_string(i) + ")");
    }
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t");
    // 'even' matches "Even" because case is ignored, and n>2 then leaves row 4 alone.
    ASSERT_TRUE(rs->SetFilter("ID='even' AND n>2"));
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetCollect("n").ToInteger(), 4);
    EXPECT_FALSE(rs->SetFilter("ID="));
    // An empty filter removes the earlier one, and all four rows can be seen again.
    ASSERT_TRUE(rs->SetFilter(""));
    EXPECT_EQ(rs->GetRecordCount(), 4);
}

TEST_F(JetBehaviour, DateFunctionsGiveLocalTime) {
    const std::vector<std::string> now = Column("select now()");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(ado::DateTime::Parse(now[0]));
    // The first ten characters are the date part, as in 2013-09-13, so date() must give the same
    // day as now().
    EXPECT_EQ(Column("select date()")[0], now[0].substr(0, 10));
}

} // namespace
