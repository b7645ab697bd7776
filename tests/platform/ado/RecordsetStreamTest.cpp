// Forward-only recordsets: rows read from the database one at a time, as the recordset moves.
#include "tests/platform/ado/AdoTestSupport.h"

namespace {

using adotest::Backend;
using adotest::Text;

// Every test starts from its own table t with three rows, row1 to row3, on each backend. Only row
// 2 has a value in sj, so a test can tell a blob that was read from one that is null.
class RecordsetStream : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        m_conn = adotest::OpenNew(GetParam(), m_dir.File("stream.db"));
        const std::string blob = GetParam() == Backend::Sqlite ? "image" : "longvarbinary";
        Exec("create table t (id integer, mc varchar(20), sj " + blob + ")");
        for (int i = 1; i <= 3; ++i) {
            // The insert names id and mc but not sj, which therefore starts as null in all three
            // rows.
            Exec("insert into t (id, mc) values (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')");
        }
        // Row 2 gets its three bytes through a recordset of its own, opened with the ordinary
        // query helper, because the forward-only ones under test refuse writes.
        ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where id=2");
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes{1, 2, 3})));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
    // ASSERT_TRUE leaves only this helper, so the caller runs on after a failed statement. A
    // failure during SetUp still keeps the test body from running.
    void Exec(const std::string& sql) {
        ASSERT_TRUE(m_conn->Execute(sql)) << sql << ": " << m_conn->GetLastError().GetDescription();
    }
    // Opens a forward-only recordset. It asks for an optimistic lock, yet the recordset refuses
    // changes all the same. A function that returns a value cannot use ASSERT_TRUE, so a failed
    // Open is recorded and the recordset is returned anyway.
    ado::RecordsetPtr Forward(const std::string& sql) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(rs->Open(sql, m_conn, ado::adOpenForwardOnly, ado::adLockOptimistic))
            << rs->GetLastError().GetDescription();
        return rs;
    }

    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
};

TEST_P(RecordsetStream, RowsComeInOrderWithTheirBlobs) {
    ado::RecordsetPtr rs = Forward("select id, mc, sj from t order by id");
    // The rows have not been read yet, so their number is unknown and -1 is reported.
    EXPECT_EQ(rs->GetRecordCount(), -1);
    EXPECT_TRUE(rs->MoveFirst()); // still on the first row
    std::vector<std::string> names;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        names.push_back(Text(rs->GetCollect("mc")));
        if (Text(rs->GetCollect("id")) == "2") {
            // The blob has to be fetched while the recordset stands on row 2, since there is no
            // way back to it later.
            ado::Field sj = rs->GetField("sj");
            EXPECT_EQ(sj.GetActualSize(), 3);
            EXPECT_EQ(sj.GetChunk(3).AsBytes(), (ado::Bytes{1, 2, 3}));
        } else {
            EXPECT_TRUE(rs->GetCollect("sj").IsNull());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"row1", "row2", "row3"}));
    // The loop has stopped at the end, and a further move is an error there, not a silent success.
    EXPECT_FALSE(rs->MoveNext());
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrNoCurrentRecord);

    ado::RecordsetPtr count = Forward("select count(*) as n from t");
    // The column is computed rather than stored in a table, yet it must still report an integer
    // type.
    EXPECT_EQ(count->GetField("n").GetType(), ado::adInteger);
    EXPECT_EQ(Text(count->GetCollect(0L)), "3");
    // With no rows the recordset is at its end at once, but the columns id, mc and sj are known.
    ado::RecordsetPtr none = Forward("select * from t where 1=0");
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->GetFieldCount(), 3);
}

TEST_P(RecordsetStream, OnlyForwardAndReadOnly) {
    ado::RecordsetPtr rs = Forward("select * from t order by id");
    // Leaving the first row matters: MoveFirst succeeds while the recordset still stands there.
    ASSERT_TRUE(rs->MoveNext());
    const struct {
        const char* name;
        std::function<bool()> call;
    } refused[] = {
        {"MoveFirst after moving", [&] { return rs->MoveFirst(); }},
        {"MovePrevious", [&] { return rs->MovePrevious(); }},
        {"MoveLast", [&] { return rs->MoveLast(); }},
        {"SetFilter", [&] { return rs->SetFilter("id=1"); }},
        {"AddNew", [&] { return rs->AddNew(); }},
        {"PutCollect", [&] { return rs->PutCollect("mc", "x"); }},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(r.call()) << r.name;
    }
    // None of the refused calls may have moved the recordset or changed its row, so this is still
    // row 2 with its own mc.
    EXPECT_EQ(Text(rs->GetCollect("mc")), "row2");
}

// Saved, it writes the rows from the current one to the last as it reads them, and is at its end.
TEST_P(RecordsetStream, SavesTheRowsFromTheCurrentOneOn) {
    ado::RecordsetPtr rs = Forward("select * from t order by id");
    ASSERT_TRUE(rs->MoveNext());
    ado::Bytes image;
    ASSERT_TRUE(rs->Save(image)) << rs->GetLastError().GetDescription();
    EXPECT_TRUE(rs->IsEOF());
    ado::RecordsetPtr copy = ado::Recordset::Create();
    ASSERT_TRUE(copy->Load(image));
    std::vector<std::string> names;
    for (; !copy->IsEOF(); copy->MoveNext()) {
        names.push_back(Text(copy->GetCollect("mc")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"row2", "row3"}));
}

// A statement without rows runs and leaves the recordset closed; the rows belong to their connection,
// so once it is closed the next row cannot be read.
TEST_P(RecordsetStream, RowsAreReadFromTheOpenConnection) {
    ado::RecordsetPtr update = ado::Recordset::Create();
    EXPECT_TRUE(update->Open("update t set mc='x' where id=3", m_conn, ado::adOpenForwardOnly));
    EXPECT_EQ(update->GetState(), ado::adStateClosed);
    ado::RecordsetPtr rs = Forward("select * from t order by id");
    ASSERT_TRUE(m_conn->Close());
    EXPECT_EQ(Text(rs->GetCollect("mc")), "row1"); // the current row is held
    EXPECT_FALSE(rs->MoveNext());
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrInvalidConnection);
    // The failed move also ends the recordset, so a loop that tests only IsEOF stops instead of
    // spinning on the error.
    EXPECT_TRUE(rs->IsEOF());
}

INSTANTIATE_TEST_SUITE_P(BothBackends, RecordsetStream, ::testing::Values(Backend::Sqlite, Backend::Odbc),
                         [](const auto& info) { return adotest::BackendName(info.param); });

} // namespace
