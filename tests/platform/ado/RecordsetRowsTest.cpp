// Which row a recordset writes, and blobs that stay in the database until they are asked for.
#include "tests/platform/ado/AdoTestSupport.h"

namespace {

using adotest::Backend;
using adotest::Text;

class RecordsetRows : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        m_conn = adotest::OpenNew(GetParam(), m_dir.File("rows.db"));
        m_blob = GetParam() == Backend::Sqlite ? "image" : "longvarbinary";
    }
    void Exec(const std::string& sql) {
        ASSERT_TRUE(m_conn->Execute(sql)) << sql << ": " << m_conn->GetLastError().GetDescription();
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        for (ado::RecordsetPtr rs = adotest::Query(m_conn, sql); !rs->IsEOF(); rs->MoveNext()) {
            out.push_back(Text(rs->GetCollect(0L)));
        }
        return out;
    }

    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
    std::string m_blob;
};

// Two rows that look alike through the select list: the change reaches the one row the recordset
// stands on (SQLite knows each row's rowid), or is refused with nothing changed (ODBC, which cannot
// tell the rows apart).
TEST_P(RecordsetRows, UpdateChangesExactlyOneRow) {
    const struct {
        const char* name;
        const char* table;
        const char* select;
    } cases[] = {
        {"a table without a key", "create table t (mc varchar(20), bz varchar(20))", "select mc, bz from t"},
        {"a key left out of the select list",
         "create table t (id varchar(20) primary key, mc varchar(20), bz "
         "varchar(20))",
         "select mc, bz from t order by id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("drop table if exists t");
        Exec(c.table);
        const bool keyed = std::string(c.table).find("primary key") != std::string::npos;
        Exec(keyed ? "insert into t values ('1', 'same', 'x')" : "insert into t values ('same', 'x')");
        Exec(keyed ? "insert into t values ('2', 'same', 'x')" : "insert into t values ('same', 'x')");
        ado::RecordsetPtr rs = adotest::Query(m_conn, c.select);
        ASSERT_TRUE(rs->PutCollect("bz", "changed"));
        const bool updated = rs->Update();
        if (GetParam() == Backend::Sqlite) {
            EXPECT_TRUE(updated) << rs->GetLastError().GetDescription();
            EXPECT_EQ(Column("select bz from t order by bz"), (std::vector<std::string>{"changed", "x"}));
        } else {
            EXPECT_FALSE(updated);
            EXPECT_EQ(rs->GetLastError().GetDescription(), "键列信息不足或不正确。更新影响到多行。");
            EXPECT_EQ(Column("select bz from t"), (std::vector<std::string>{"x", "x"}));
        }
    }
}

TEST_P(RecordsetRows, RowChangedElsewhereIsNotFoundForUpdating) {
    Exec("create table t (mc varchar(20), bz varchar(20))");
    Exec("insert into t values ('a', 'x')");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select mc, bz from t");
    Exec("delete from t");
    ASSERT_TRUE(rs->PutCollect("bz", "y"));
    EXPECT_FALSE(rs->Update());
    EXPECT_EQ(rs->GetLastError().GetDescription(), "找不到要更新的行。一些值可能已在最后一次读取后被更改。");
}

// A blob is read when it is asked for: what the row holds then, not what it held at Open.
TEST_P(RecordsetRows, BlobIsReadWhenAskedFor) {
    Exec("create table b (id varchar(10) primary key, sj " + m_blob + ")");
    Exec("insert into b values ('1', x'0102')");
    Exec("insert into b values ('2', null)");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select id, sj from b order by id");
    Exec("update b set sj = x'0A0B0C' where id='1'");
    EXPECT_EQ(rs->GetField("sj").GetActualSize(), 3);
    EXPECT_EQ(rs->GetCollect("sj").AsBytes(), (ado::Bytes{10, 11, 12}));
    ASSERT_TRUE(rs->MoveNext());
    EXPECT_TRUE(rs->GetCollect("sj").IsNull());
    // Back on the first row: read again, and written through the recordset like any value.
    ASSERT_TRUE(rs->MoveFirst());
    ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes{9})));
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    EXPECT_EQ(rs->GetCollect("sj").AsBytes(), ado::Bytes{9});
    EXPECT_EQ(adotest::Query(m_conn, "select sj from b where id='1'")->GetCollect(0L).AsBytes(), ado::Bytes{9});
}

// A blob written through the recordset stays in the database and is not kept by the recordset, so
// rows copied one after another through one recordset do not gather their blobs in memory.
TEST_P(RecordsetRows, WrittenBlobIsLetGo) {
    Exec("create table b (id varchar(10) primary key, sj " + m_blob + ")");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from b where 1=0");
    const auto bytes = std::make_shared<const ado::Bytes>(4096, 7);
    for (const char* id : {"1", "2"}) {
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->PutCollect("id", id));
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(bytes)));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
    EXPECT_EQ(bytes.use_count(), 1);
    EXPECT_EQ(rs->GetField("sj").GetActualSize(), 4096); // read again from the database
}

// Copies of the rows carry their blobs: a saved image, and a recordset taken off its connection.
TEST_P(RecordsetRows, DetachedRowsKeepTheirBlobs) {
    Exec("create table b (id varchar(10) primary key, sj " + m_blob + ")");
    Exec("insert into b values ('1', x'0102')");
    ado::RecordsetPtr saved = adotest::Query(m_conn, "select id, sj from b");
    ado::Bytes image;
    ASSERT_TRUE(saved->Save(image));
    ado::RecordsetPtr copy = ado::Recordset::Create();
    ASSERT_TRUE(copy->Load(image));
    EXPECT_EQ(copy->GetCollect("sj").AsBytes(), (ado::Bytes{1, 2}));

    ado::RecordsetPtr detached = adotest::Query(m_conn, "select id, sj from b");
    ASSERT_TRUE(detached->SetActiveConnection(nullptr));
    ASSERT_TRUE(m_conn->Close());
    EXPECT_EQ(detached->GetCollect("sj").AsBytes(), (ado::Bytes{1, 2}));
}

TEST_P(RecordsetRows, BlobOfAClosedConnectionIsAnError) {
    Exec("create table b (id varchar(10) primary key, sj " + m_blob + ")");
    Exec("insert into b values ('1', x'0102')");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select id, sj from b");
    ASSERT_TRUE(m_conn->Close());
    const ado::Variant sj = rs->GetCollect("sj");
    if (GetParam() == Backend::Sqlite) {
        EXPECT_TRUE(sj.IsNull());
        EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrInvalidConnection);
    }
    EXPECT_EQ(Text(rs->GetCollect("id")), "1");
}

// A result large enough to leave the small store for pooled chunks keeps every value, and takes changes
// and new rows after the switch.
TEST_P(RecordsetRows, LargeResultKeepsEveryValue) {
    Exec("create table t (id int primary key, mc varchar(100), je double, rq date)");
    Exec("insert into t with recursive n(x) as (select 1 union all select x+1 from n where x<6000) "
         "select x, '名称 ' || x || ' ' || substr('................................', 1, x % 32), x * 1.5, "
         "'2013-09-13' from n");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select id, mc, je, rq from t order by id");
    ASSERT_EQ(rs->GetRecordCount(), 6000);
    long row = 1;
    for (; !rs->IsEOF(); rs->MoveNext(), ++row) {
        ASSERT_EQ(rs->GetCollect("id").ToInteger(), row);
        ASSERT_EQ(Text(rs->GetCollect("mc")),
                  "名称 " + std::to_string(row) + " " + std::string(static_cast<std::size_t>(row % 32), '.'));
        ASSERT_EQ(rs->GetCollect("je").ToDouble(), row * 1.5);
        ASSERT_EQ(rs->GetCollect("rq").GetKind(), ado::Variant::Kind::Date);
    }
    ASSERT_TRUE(rs->MoveLast());
    ASSERT_TRUE(rs->PutCollect("mc", "改过的名称"));
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    ASSERT_TRUE(rs->AddNew());
    ASSERT_TRUE(rs->PutCollect("id", 6001));
    ASSERT_TRUE(rs->PutCollect("mc", "新的"));
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    ASSERT_TRUE(rs->MovePrevious());
    EXPECT_EQ(Text(rs->GetCollect("mc")), "改过的名称");
    ASSERT_TRUE(rs->MoveLast());
    EXPECT_EQ(Text(rs->GetCollect("mc")), "新的");
    EXPECT_EQ(Column("select mc from t where id in (6000, 6001) order by id"),
              (std::vector<std::string>{"改过的名称", "新的"}));
}

INSTANTIATE_TEST_SUITE_P(BothBackends, RecordsetRows, ::testing::Values(Backend::Sqlite, Backend::Odbc),
                         [](const auto& info) { return adotest::BackendName(info.param); });

} // namespace
