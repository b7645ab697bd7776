// Access-kind files are plain SQLite files: any SQLite tool without extensions of ours can check,
// change and sort them, while statements run through the stand-in still sort Chinese in pinyin order.
#include "tests/platform/ado/AdoTestSupport.h"

#include <sqlite3.h>

namespace {

using adotest::Text;

// The file through SQLite alone, as the sqlite3 shell or Python's sqlite3 module opens it.
class PlainSqlite {
public:
    explicit PlainSqlite(const std::string& path) {
        // The create flag lets the upgrade test begin at a path where no file exists yet.
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    // SQLite refuses to close a handle that still has statements; Rows finalizes its statement
    // before it returns, so none is left here.
    ~PlainSqlite() { sqlite3_close(m_db); }
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    // The rows' first column as texts, or the error message.
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            // A statement that could not be prepared stays null, so there is nothing to finalize
            // on this way out.
            return {std::string("error: ") + sqlite3_errmsg(m_db)};
        }
        std::vector<std::string> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            // A NULL column gives a null pointer and is listed as an empty text, so callers cannot
            // tell the two apart here.
            rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        // The loop also ends on an error. Its message is added after the rows already read, so a
        // comparison with the expected rows fails and shows it.
        if (rc != SQLITE_DONE) {
            rows.push_back(std::string("error: ") + sqlite3_errmsg(m_db));
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    // Makes the collations of earlier builds known on this handle only, to write an old-format file.
    void KnowOldCollations() {
        for (const char* name : {"PINYIN", "JETDATE"}) {
            // SQLite has to know a collation by name before it will prepare statements that use
            // it. Comparing plain bytes is enough here, since the old file gets a single row and
            // its order never matters. The texts come with lengths and without a closing zero,
            // hence the string views.
            sqlite3_create_collation(m_db, name, SQLITE_UTF8, nullptr,
                                     [](void*, int na, const void* a, int nb, const void* b) {
                                         return std::string_view(static_cast<const char*>(a), na)
                                             .compare(std::string_view(static_cast<const char*>(b), nb));
                                     });
        }
    }

private:
    sqlite3* m_db = nullptr;
};

using Rows = std::vector<std::string>;

// No connection is opened in advance: the tests decide themselves when the file is held by an ado
// connection and when by plain SQLite.
class FileFormat : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.File("plain.db"); }
    void Exec(const ado::ConnectionPtr& conn, const std::string& sql) {
        ASSERT_TRUE(conn->Execute(sql)) << sql << ": " << conn->GetLastError().GetDescription();
    }
    adotest::TempDir m_dir;
};

TEST_F(FileFormat, AFileMadeThroughTheStandInIsAPlainSqliteFile) {
    {
        // The connection lives in this block, so the file is closed before plain SQLite opens it.
        ado::ConnectionPtr conn = adotest::OpenNew(adotest::Backend::Sqlite, Path());
        Exec(conn, "create table t (id varchar(40) not null, mc varchar(100), bz memo, rq date, sl int)");
        Exec(conn, "alter table t add constraint PK_t primary key (id)");
        Exec(conn, "create index ix_mc on t (mc)");
        Exec(conn, "insert into t values ('1', '张三', 'x', #2013-9-13#, 1)");
        Exec(conn, "alter table t alter column mc varchar(200)"); // a rebuilt table stays plain too
    }
    PlainSqlite plain(Path());
    EXPECT_EQ(plain.Rows("pragma integrity_check"), Rows{"ok"});
    // This insert also has to maintain the key and the index on mc, which plain SQLite can do only
    // if it knows the collations they use.
    EXPECT_EQ(plain.Rows("insert into t values ('2', 'Admin', 'y', '2014-01-02', 2) returning id"), Rows{"2"});
    // 'ADMIN' finds 'Admin', so comparing without case is kept in the file itself and does not
    // depend on the connection.
    EXPECT_EQ(plain.Rows("select mc from t where mc = 'ADMIN' order by mc"), Rows{"Admin"});
    EXPECT_EQ(plain.Rows("select id from t order by rq desc, mc"), (Rows{"2", "1"}));
    // Checked once more because the plain insert has changed the table and its indexes since the
    // first check.
    EXPECT_EQ(plain.Rows("pragma integrity_check"), Rows{"ok"});
}

TEST_F(FileFormat, StatementsSortChineseInPinyinOrderAtEveryLevel) {
    ado::ConnectionPtr conn = adotest::OpenNew(adotest::Backend::Sqlite, Path());
    Exec(conn, "create table t (mc varchar(20), n int)");
    for (const char* row : {"('张三', 1)", "('李四', 2)", "('王五', 3)", "('阿姨', 4)", "('bob', 5)"}) {
        Exec(conn, std::string("insert into t values ") + row);
    }
    // Latin text comes before Chinese, which follows a, li, wang, zhang. In the third case n * 0
    // is equal for all rows, so mc decides. In the last, the inner query picks bob (5) and 阿姨 (4),
    // and the outer order by n puts 4 first.
    const std::pair<const char*, Rows> cases[] = {
        {"select mc from t order by mc", {"bob", "阿姨", "李四", "王五", "张三"}},
        {"select mc from t order by 1 desc", {"张三", "王五", "李四", "阿姨", "bob"}},
        {"select mc from t order by n * 0, mc limit 2", {"bob", "阿姨"}},
        {"select mc from (select mc from t order by mc desc limit 3) order by mc", {"李四", "王五", "张三"}},
        {"select top 1 mc from t order by mc collate binary", {"bob"}},
        {"select mc from t where n in (select n from t order by mc limit 2) order by n", {"阿姨", "bob"}},
    };
    for (const auto& [sql, expected] : cases) {
        std::vector<std::string> got;
        for (ado::RecordsetPtr rs = adotest::Query(conn, sql); !rs->IsEOF(); rs->MoveNext()) {
            got.push_back(Text(rs->GetCollect(0L)));
        }
        EXPECT_EQ(got, expected) << sql;
    }
}

// Files of earlier builds named our collations in their columns; the upgrade rebuilds them with
// SQLite's own, keeping rows and indexes.
TEST_F(FileFormat, FileOfAnEarlierBuildIsUpgradedToAPlainFile) {
    {
        PlainSqlite old(Path());
        old.KnowOldCollations();
        for (const char* sql :
             {"create table AD01 (ID VARCHAR(40) COLLATE PINYIN NOT NULL, MC VARCHAR(100) COLLATE PINYIN, "
              "BZ MEMO TEXT COLLATE PINYIN, RQ DATE TEXT COLLATE JETDATE)",
              "create unique index PK_AD01 /*primary key*/ on AD01 (ID)", "create index IX_MC on AD01 (MC)",
              "create table AL01 (XH INTEGER)", "insert into AD01 values ('1', '张三', 'x', '2013-09-13')"}) {
            // None of these statements returns a row, so an empty list means success; an error
            // would appear as an entry.
            ASSERT_EQ(old.Rows(sql), Rows{}) << sql;
        }
    }
    // A handle that does not know the old collations cannot check the file. This shows that the
    // file really needs the upgrade before it is made.
    EXPECT_NE(PlainSqlite(Path()).Rows("pragma integrity_check"), Rows{"ok"});
    {
        ado::ConnectionPtr conn = ado::Connection::Create();
        ASSERT_TRUE(conn->Open(adotest::JetConnectionString(Path())));
        ASSERT_TRUE(conn->UpgradeFileFormat()) << conn->GetLastError().GetDescription();
        // The first two restrictions are left empty and the third names the table. The old file
        // has its key as a unique index with a comment in its SQL, and the rebuilt table must
        // still report it as the primary key.
        ado::RecordsetPtr pk = conn->OpenSchema(ado::adSchemaPrimaryKeys, {ado::Variant(), ado::Variant(), "AD01"});
        ASSERT_FALSE(pk->IsEOF());
        EXPECT_EQ(Text(pk->GetCollect("PK_NAME")), "PK_AD01");
        ASSERT_TRUE(conn->UpgradeFileFormat()); // nothing left to do
    }
    PlainSqlite plain(Path());
    EXPECT_EQ(plain.Rows("pragma integrity_check"), Rows{"ok"});
    EXPECT_EQ(plain.Rows("select MC from AD01 where ID='1'"), Rows{"张三"});
    EXPECT_EQ(plain.Rows("select count(*) from sqlite_master where type='index' and name in ('PK_AD01','IX_MC')"),
              Rows{"2"});
    // The old collation names must be gone from the stored SQL of tables and indexes alike, since
    // either would keep plain SQLite from using them.
    EXPECT_EQ(plain.Rows("select count(*) from sqlite_master where sql like '%PINYIN%' or sql like '%JETDATE%'"),
              Rows{"0"});
    // Writing needs the collations of the indexes too, so a successful insert shows more than the
    // reads above.
    EXPECT_EQ(plain.Rows("insert into AD01 (ID, MC) values ('2', 'b') returning ID"), Rows{"2"});
}

// An ALTER TABLE with words its form does not allow is refused as a whole; before, the words after
// the column were ignored and the named column dropped.
TEST_F(FileFormat, AlterTableWithTrailingWordsIsASyntaxError) {
    ado::ConnectionPtr conn = adotest::OpenNew(adotest::Backend::Sqlite, Path());
    Exec(conn, "create table t (a varchar(10), b varchar(10), c varchar(10))");
    Exec(conn, "alter table t add constraint pk_t primary key (a)");
    // These are valid forms with a word too many, a second item or a missing name. They must all
    // fail with the same message and leave the table alone.
    for (const char* sql : {
             "alter table t drop column a b c",
             "alter table t drop column a, b",
             "alter table t drop a b",
             "alter table t drop column",
             "alter table t drop constraint pk_t a",
             "alter table t add constraint uq unique (b) c",
             "alter table t add constraint uq unique (b c)",
             "alter table t add column d int e",
             "alter table t add column d int, e int",
             "alter table t alter column a varchar(20) b c",
         }) {
        EXPECT_FALSE(conn->Execute(sql)) << sql;
        EXPECT_EQ(conn->GetLastError().GetDescription(), "ALTER TABLE 语句的语法错误。") << sql;
    }
    ado::RecordsetPtr rs = adotest::Query(conn, "select * from t");
    // Still three columns: neither a refused drop nor a refused add has taken effect in part.
    EXPECT_EQ(rs->GetFieldCount(), 3);
    // The correct forms still run, including one with a closing semicolon, so the strict reading
    // does not refuse too much.
    Exec(conn, "alter table t drop column c;");
    Exec(conn, "alter table t add column d int not null");
    Exec(conn, "alter table t alter column b varchar(20) null");
}

TEST_F(FileFormat, FilterOnAMalformedNumberIsRefused) {
    ado::ConnectionPtr conn = adotest::OpenNew(adotest::Backend::Sqlite, Path());
    Exec(conn, "create table t (n int)");
    Exec(conn, "insert into t values (1)");
    ado::RecordsetPtr rs = adotest::Query(conn, "select n from t");
    for (const char* criteria : {"n > 1.2.3", "n = 1..", "n = ."}) {
        EXPECT_FALSE(rs->SetFilter(criteria)) << criteria;
        EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrDataFormat) << criteria;
    }
    // A well-formed fraction is accepted and compared in full: the row has n = 1, which is below
    // 1.5. Were the number cut to 1, the row would show.
    ASSERT_TRUE(rs->SetFilter("n >= 1.5"));
    EXPECT_EQ(rs->GetRecordCount(), 0);
}

} // namespace
