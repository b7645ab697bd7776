// Reads by a query run again and again with other values: kept prepared by a database of its own, the values
// written into the text elsewhere (the data service, a database that keeps no statement).
#include "common/db/CAdoDatabase.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's database as a database that keeps no statement sees it: every read is a statement of its own.
class TextOnlyDb : public CDataAccess {
public:
    explicit TextOnlyDb(CDataAccess& inner) : m_inner(inner) {}
    std::vector<std::string> statements;

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        statements.push_back(sql);
        const bool ok = m_inner.OpenRecordset(sql, rs);
        m_strError = m_inner.m_strError;
        return ok;
    }

private:
    CDataAccess& m_inner;
};

enum class Road { Kept, Text };

class PreparedReads : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        const std::string file = m_dir.File("read.db");
        ASSERT_TRUE(CAdoDatabase::CreateAccessFile(file));
        ASSERT_TRUE(m_db.Connect(kDbJet, file, "", "Admin", "")) << m_db.m_strError;
        ASSERT_TRUE(m_db.Execute("create table t (id varchar(20) primary key, n integer, sj image)"));
        for (const char* row : {"'a',1,X'0102'", "'b?',2,null", "'x''y',3,X'09'"}) {
            ASSERT_TRUE(m_db.Execute(std::string("insert into t (id,n,sj) values (") + row + ")")) << m_db.m_strError;
        }
        m_text = std::make_unique<TextOnlyDb>(m_db);
    }
    CDataAccess& Db() { return GetParam() == Road::Kept ? static_cast<CDataAccess&>(m_db) : *m_text; }

    adotest::TempDir m_dir;
    CAdoDatabase m_db;
    std::unique_ptr<TextOnlyDb> m_text;
};

// The same reads give the same rows on both roads, each run its own: a missing id in the middle reads nothing,
// a quote is only text, a "?" inside a literal is no place.
TEST_P(PreparedReads, EachRunReadsItsOwnRow) {
    std::unique_ptr<PreparedRead> read = Db().PrepareRead("select n,sj from t where id=? or id='?'");
    const struct {
        const char* id;
        const char* n; // null: no row
        std::string sj;
    } reads[] = {{"x'y", "3", "\x09"}, {"gone", nullptr, ""},         {"a", "1", "\x01\x02"},
                 {"b?", "2", ""},      {"x' or '1'='1", nullptr, ""}, {"a", "1", "\x01\x02"}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(read->Run({ado::Variant(r.id)})) << Db().m_strError;
        if (r.n == nullptr) {
            EXPECT_TRUE(read->IsEOF());
            continue;
        }
        ASSERT_FALSE(read->IsEOF());
        EXPECT_EQ(adotest::Text(read->Value(0)), r.n);
        EXPECT_EQ(read->KindOf(1), r.sj.empty() ? ado::Variant::Kind::Null : ado::Variant::Kind::Bytes);
        EXPECT_EQ(std::string(read->Bytes(1)), r.sj);
        ASSERT_TRUE(read->MoveNext());
        EXPECT_TRUE(read->IsEOF());
    }
    read->Finish();
    EXPECT_TRUE(read->IsEOF());
    if (GetParam() == Road::Text) {
        EXPECT_EQ(m_text->statements.front(), "select n,sj from t where id='x''y' or id='?'");
    }
}

TEST_P(PreparedReads, FailuresAreToldWithTheDatabasesText) {
    std::unique_ptr<PreparedRead> read = Db().PrepareRead("select n from t where id=? and n=?");
    EXPECT_FALSE(read->Run({ado::Variant("a")})) << "a value too few";
    EXPECT_FALSE(Db().m_strError.empty());
    ASSERT_TRUE(read->Run({ado::Variant("a"), ado::Variant(1)})) << Db().m_strError;
    EXPECT_FALSE(read->IsEOF());
    Db().m_strError.clear();
    std::unique_ptr<PreparedRead> wrong = Db().PrepareRead("select nothing from t where id=?");
    EXPECT_FALSE(wrong->Run({ado::Variant("a")}));
    EXPECT_NE(Db().m_strError.find("nothing"), std::string::npos) << Db().m_strError;
    m_db.Close();
    EXPECT_FALSE(read->Run({ado::Variant("a"), ado::Variant(1)})) << "the database is closed";
    EXPECT_TRUE(read->IsEOF());
}

INSTANTIATE_TEST_SUITE_P(BothRoads, PreparedReads, ::testing::Values(Road::Kept, Road::Text),
                         [](const auto& info) { return info.param == Road::Kept ? "Kept" : "Text"; });

// A query kept on a connection closed and opened again is prepared again on the new one.
TEST(PreparedReadKept, IsPreparedAgainOnAConnectionOpenedSince) {
    adotest::TempDir dir;
    const std::string file = dir.File("again.db");
    ASSERT_TRUE(CAdoDatabase::CreateAccessFile(file));
    CAdoDatabase db;
    ASSERT_TRUE(db.Connect(kDbJet, file, "", "Admin", ""));
    ASSERT_TRUE(db.Execute("create table t (id varchar(20), n integer)"));
    ASSERT_TRUE(db.Execute("insert into t (id,n) values ('a',1)"));
    std::unique_ptr<PreparedRead> read = db.PrepareRead("select n from t where id=?");
    ASSERT_TRUE(read->Run({ado::Variant("a")}));
    read->Finish();
    db.Close();
    ASSERT_TRUE(db.Connect(kDbJet, file, "", "Admin", ""));
    ASSERT_TRUE(db.Execute("update t set n=2"));
    ASSERT_TRUE(read->Run({ado::Variant("a")})) << db.m_strError;
    EXPECT_EQ(adotest::Text(read->Value(0)), "2");
}

} // namespace
