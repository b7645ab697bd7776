// Prepared queries: one statement run again and again with other values, its cells read in place.
#include "tests/platform/ado/AdoTestSupport.h"

#include <thread>

namespace {

using adotest::Text;

class PreparedQuery : public ::testing::Test {
protected:
    void SetUp() override {
        m_conn = adotest::OpenNew(adotest::Backend::Sqlite, m_dir.File("prepared.db"));
        Exec("create table t (id varchar(20) primary key, n integer, sj image, nr memo)");
        Exec("create table scratch (x integer)");
        const struct {
            const char* id;
            int n;
            ado::Bytes sj; // none: no blob
        } rows[] = {{"a", 1, {1, 2, 3}}, {"b", 2, {}}, {"c", 3, ado::Bytes(70000, 7)}, {"x'y", 4, {9}}};
        for (const auto& r : rows) {
            ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
            ASSERT_TRUE(rs->AddNew());
            ASSERT_TRUE(rs->PutCollect("id", r.id));
            ASSERT_TRUE(rs->PutCollect("n", r.n));
            ASSERT_TRUE(rs->PutCollect("nr", std::string("text of ") + r.id));
            if (!r.sj.empty()) {
                ASSERT_TRUE(rs->PutCollect("sj", ado::Variant(r.sj)));
            }
            ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
        }
    }
    void Exec(const std::string& sql) {
        ASSERT_TRUE(m_conn->Execute(sql)) << sql << ": " << m_conn->GetLastError().GetDescription();
    }
    static std::string InPlace(ado::PreparedQuery& q, long column) { return std::string(q.GetBytesInPlace(column)); }

    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
};

// One statement reads record after record by its id, each time the right one: a run starts afresh, a missing id
// in the middle reads nothing and leaves no row of the run before, a quote in a value is only text.
TEST_F(PreparedQuery, EachRunReadsTheRowsOfItsOwnValues) {
    ado::PreparedQuery q;
    ASSERT_TRUE(q.Prepare("select n, sj, nr from t where id=?", m_conn)) << q.GetLastError().GetDescription();
    EXPECT_TRUE(q.IsEOF()) << "nothing before the first run";
    const struct {
        const char* id;
        const char* n; // null: no row
        std::string sj;
    } reads[] = {
        {"c", "3", std::string(70000, '\x07')},
        {"a", "1", "\x01\x02\x03"},
        {"gone", nullptr, ""},
        {"b", "2", ""},
        {"x'y", "4", "\x09"},
        {"x' or '1'='1", nullptr, ""},
        {"A", "1", "\x01\x02\x03"}, // text compares without regard to ASCII case
        {"c", "3", std::string(70000, '\x07')},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(q.Run({ado::Variant(r.id)})) << q.GetLastError().GetDescription();
        if (r.n == nullptr) {
            EXPECT_TRUE(q.IsEOF());
            EXPECT_EQ(InPlace(q, 1), "") << "no row, no bytes";
            continue;
        }
        ASSERT_FALSE(q.IsEOF());
        EXPECT_EQ(Text(q.GetCollect(0L)), r.n);
        EXPECT_EQ(Text(q.GetCollect("N")), r.n);
        EXPECT_EQ(q.GetKind(1), r.sj.empty() ? ado::Variant::Kind::Null : ado::Variant::Kind::Bytes);
        EXPECT_EQ(InPlace(q, 1), r.sj);
        EXPECT_EQ(InPlace(q, 2), std::string("text of ") + (r.id[0] == 'A' ? "a" : r.id)) << "a text in place";
        EXPECT_EQ(InPlace(q, 0), "") << "a number has no bytes";
        if (!r.sj.empty()) {
            EXPECT_EQ(q.GetCollect(1).AsBytes(), ado::Bytes(r.sj.begin(), r.sj.end()));
        }
        EXPECT_TRUE(q.MoveNext());
        EXPECT_TRUE(q.IsEOF()) << "one row per id";
    }
}

TEST_F(PreparedQuery, RunsOfManyRowsAndNumbersInThePlaces) {
    ado::PreparedQuery q;
    ASSERT_TRUE(q.Prepare("select id from t where n>=? and n<? order by id", m_conn));
    const struct {
        int from, to;
        std::vector<std::string> ids;
    } runs[] = {{2, 5, {"b", "c", "x'y"}}, {1, 2, {"a"}}, {5, 9, {}}, {1, 9, {"a", "b", "c", "x'y"}}};
    for (const auto& r : runs) {
        ASSERT_TRUE(q.Run({ado::Variant(r.from), ado::Variant(r.to)}));
        std::vector<std::string> ids;
        while (!q.IsEOF()) {
            ids.push_back(Text(q.GetCollect(0L)));
            ASSERT_TRUE(q.MoveNext());
        }
        EXPECT_EQ(ids, r.ids) << r.from << ".." << r.to;
        EXPECT_FALSE(q.MoveNext()) << "past the end";
        EXPECT_EQ(q.GetLastError().GetCode(), ado::kErrNoCurrentRecord);
    }
}

// A run left on a row keeps the database's read open; Finish ends it, so that a table can be dropped beside it.
TEST_F(PreparedQuery, FinishEndsTheReadOfARunLeftOnARow) {
    ado::PreparedQuery q;
    ASSERT_TRUE(q.Prepare("select sj from t where id=?", m_conn));
    ASSERT_TRUE(q.Run({ado::Variant("c")}));
    ASSERT_FALSE(q.IsEOF());
    EXPECT_FALSE(m_conn->Execute("drop table scratch")) << "the open read holds the file's tables";
    q.Finish();
    EXPECT_TRUE(q.IsEOF());
    EXPECT_EQ(InPlace(q, 0), "");
    EXPECT_TRUE(m_conn->Execute("drop table scratch")) << m_conn->GetLastError().GetDescription();
    ASSERT_TRUE(q.Run({ado::Variant("a")})) << "runs again after Finish";
    EXPECT_EQ(InPlace(q, 0), "\x01\x02\x03");
}

TEST_F(PreparedQuery, RefusalsAndFailures) {
    ado::PreparedQuery q;
    const struct {
        const char* name;
        std::string sql;
        ado::ConnectionPtr conn;
        ado::HResult code;
    } refused[] = {
        {"a statement without rows", "update t set n=? where id=?", m_conn, ado::kErrInvalidArg},
        {"an error in the statement", "select nothing from nowhere where id=?", m_conn, ado::kErrInCommand},
        {"no connection", "select n from t where id=?", nullptr, ado::kErrInvalidConnection},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(q.Prepare(r.sql, r.conn)) << r.name;
        EXPECT_EQ(q.GetLastError().GetCode(), r.code) << r.name;
        EXPECT_FALSE(q.IsPrepared()) << r.name;
        EXPECT_FALSE(q.Run({ado::Variant("a")})) << r.name;
    }
    EXPECT_EQ(Text(adotest::Query(m_conn, "select count(*) from t where n=1")->GetCollect(0L)), "1")
        << "the refused update did not run";

    ASSERT_TRUE(q.Prepare("select n from t where id=?", m_conn));
    EXPECT_FALSE(q.Run({})) << "a value too few";
    EXPECT_EQ(q.GetLastError().GetCode(), ado::kErrInvalidArg);
    EXPECT_TRUE(q.IsEOF());

    // Lent to another thread, the connection refuses this one.
    std::thread other([] {});
    m_conn->LendTo(other.get_id());
    other.join();
    EXPECT_FALSE(q.Run({ado::Variant("a")}));
    EXPECT_EQ(q.GetLastError().GetCode(), ado::kErrConnectionLent);
    m_conn->LendTo({});
    ASSERT_TRUE(q.Run({ado::Variant("a")}));

    // The statement belongs to its connection: once it is closed, nothing more is read.
    ASSERT_TRUE(m_conn->Close());
    EXPECT_FALSE(q.Run({ado::Variant("a")}));
    EXPECT_EQ(q.GetLastError().GetCode(), ado::kErrInvalidConnection);
    EXPECT_TRUE(q.IsEOF());
    EXPECT_TRUE(q.GetCollect(0L).IsNull());
    q.Finish(); // nothing to end
}

// A server database keeps no prepared statement: the caller is told so, and writes the values into its text.
TEST(PreparedQueryOnOdbc, IsNotAvailable) {
    adotest::TempDir dir;
    ado::ConnectionPtr conn = adotest::OpenNew(adotest::Backend::Odbc, dir.File("odbc.db"));
    ASSERT_TRUE(conn->Execute("create table t (id varchar(20))"));
    ado::PreparedQuery q;
    EXPECT_FALSE(q.Prepare("select id from t where id=?", conn));
    EXPECT_EQ(q.GetLastError().GetCode(), ado::kErrFeatureNotAvailable);
}

} // namespace
