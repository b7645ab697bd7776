// Connections, statements, recordsets and blobs: one table of cases run against both backends.
#include "tests/platform/ado/AdoTestSupport.h"

#include <numeric>

namespace {

using adotest::Backend;
using adotest::Text;

// gtest builds a new fixture object for every case and backend, so a test starts from an empty
// table in a folder of its own and may leave rows, open edits or a closed connection behind.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        m_conn = adotest::OpenNew(GetParam(), m_dir.File("db.sqlite"));
        // OpenNew reports a failed opening with EXPECT, which does not stop anything. This ASSERT
        // is what ends the set-up, and gtest then skips the test body.
        ASSERT_EQ(m_conn->GetState(), ado::adStateOpen);
        // IMAGE is the Access name of a blob column; the SQLite ODBC driver knows it as LONGVARBINARY.
        const std::string blob = GetParam() == Backend::Sqlite ? "image" : "longvarbinary";
        // Only id is declared not null, so a case may insert a row with nothing but its id.
        // EmptyResultStandsAtBothEnds counts these six columns, so a new one changes its expected
        // number.
        Exec("create table t (id varchar(40) not null, mc varchar(100), sl int, je float, rq date, sj " + blob + ")");
        // This unique index is what refuses the second 'k1' in AddNewInsertsAndDuplicateKeyFails.
        Exec("create unique index pk_t on t (id)");
    }
    // An ASSERT inside a helper returns from the helper alone: after a failed statement the test
    // is marked as failed but goes on with its next line.
    void Exec(const std::string& sql) {
        ASSERT_TRUE(m_conn->Execute(sql)) << sql << ": " << m_conn->GetLastError().GetDescription();
    }
    // The condition is glued straight to the table name, so it has to begin with a space, as in "
    // where mc='new'". An unreadable count becomes -1, which no expected count can equal.
    long Count(const std::string& where = "") {
        ado::RecordsetPtr rs = adotest::Query(m_conn, "select count(*) from t" + where);
        return static_cast<long>(rs->GetCollect(0L).ToInteger().value_or(-1));
    }

    // Declared before the connection so that it is destroyed after it: the fixture lets go of its
    // connection before the folder and the database file in it are removed.
    adotest::TempDir m_dir;
    ado::ConnectionPtr m_conn;
};

// The position is traced through three rows: MoveLast stands on 3, MovePrevious on 2, and the two
// steps that follow go to 3 and then past the end.
TEST_P(BackendTest, RecordsetMovesBothWaysAndKnowsItsCount) {
    Exec("insert into t (id, mc, sl) values ('a', 'one', 1)");
    Exec("insert into t (id, mc, sl) values ('b', 'two', 2)");
    Exec("insert into t (id, mc, sl) values ('c', 'three', 3)");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select id, mc, sl from t order by sl");
    EXPECT_EQ(rs->GetRecordCount(), 3);
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_EQ(Text(rs->GetCollect("ID")), "a"); // names without regard to case
    ASSERT_TRUE(rs->MoveLast());
    EXPECT_EQ(Text(rs->GetCollect(1L)), "three");
    ASSERT_TRUE(rs->MovePrevious());
    EXPECT_EQ(rs->GetCollect("sl").ToInteger(), 2);
    ASSERT_TRUE(rs->MoveNext());
    ASSERT_TRUE(rs->MoveNext());
    EXPECT_TRUE(rs->IsEOF());
    // Stepping off the last row succeeded above; it is the further step from the end that fails
    // and sets the error code.
    EXPECT_FALSE(rs->MoveNext());
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrNoCurrentRecord);
    // Reading a field without a current row gives a null value, and the recordset stays usable:
    // MoveFirst brings it back to 'a'.
    EXPECT_TRUE(rs->GetCollect("id").IsNull());
    ASSERT_TRUE(rs->MoveFirst());
    EXPECT_EQ(Text(rs->GetCollect("id")), "a");
    // An unknown name does not stop the caller either: the field that comes back is not valid, and
    // the reason is left on the recordset.
    EXPECT_FALSE(rs->GetField("nope").IsValid());
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrItemNotFound);
}

// The condition 1=0 matches no row, yet the result still describes its columns. The tests that add
// rows rely on this to get a recordset they can call AddNew on.
TEST_P(BackendTest, EmptyResultStandsAtBothEnds) {
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(rs->GetRecordCount(), 0);
    EXPECT_EQ(rs->GetFieldCount(), 6);
    EXPECT_EQ(rs->GetField("sj").GetName(), "sj");
}

// Every value is handed over as text and must come back in the type of its column: "12" as the
// integer 12, "2.5" as a double and "2013-9-13" as a date at midnight.
TEST_P(BackendTest, AddNewInsertsAndDuplicateKeyFails) {
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
    ASSERT_TRUE(rs->AddNew());
    ASSERT_TRUE(rs->PutCollect("id", "k1"));
    ASSERT_TRUE(rs->PutCollect("mc", "名称"));
    ASSERT_TRUE(rs->PutCollect("sl", "12")); // text into a number column, as the callers write every value
    ASSERT_TRUE(rs->PutCollect("je", "2.5"));
    ASSERT_TRUE(rs->PutCollect("rq", "2013-9-13"));
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    // The new row joins the open recordset after Update, although the query's own condition would
    // never select it.
    EXPECT_EQ(rs->GetRecordCount(), 1);

    ASSERT_TRUE(rs->AddNew());
    ASSERT_TRUE(rs->PutCollect("id", "k1"));
    // The key is taken, so the database refuses the row. The edit is then given up with
    // CancelUpdate, which must leave no edit pending and the table with its one row.
    EXPECT_FALSE(rs->Update());
    EXPECT_FALSE(rs->GetLastError().GetDescription().empty());
    ASSERT_TRUE(rs->CancelUpdate());
    EXPECT_EQ(rs->GetEditMode(), ado::adEditNone);
    EXPECT_EQ(Count(), 1);

    // A second recordset reads the row again, so the values checked come from the database and not
    // from what rs was given.
    ado::RecordsetPtr back = adotest::Query(m_conn, "select * from t");
    EXPECT_EQ(Text(back->GetCollect("mc")), "名称");
    EXPECT_EQ(back->GetCollect("sl").ToInteger(), 12);
    EXPECT_EQ(back->GetCollect("je").ToDouble(), 2.5);
    EXPECT_EQ(back->GetCollect("rq").ToDate(), (ado::DateTime{2013, 9, 13, 0, 0, 0}));
}

// A bad value is refused by PutCollect itself, before any Update reaches the database, so the
// caller learns which column was at fault.
TEST_P(BackendTest, ValuesTheColumnCannotTakeAreRefusedOnAssignment) {
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
    ASSERT_TRUE(rs->AddNew());
    // Empty text is neither a number nor a date, "1,5" has a comma where a decimal point belongs,
    // and February has no 30th day.
    for (const auto& [column, value] : std::vector<std::pair<const char*, const char*>>{
             {"sl", ""}, {"sl", "abc"}, {"je", "1,5"}, {"rq", ""}, {"rq", "2013-02-30"}}) {
        EXPECT_FALSE(rs->PutCollect(column, value)) << column << "=" << value;
        EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrMultiStep);
    }
    // A blob column takes no text through PutCollect; the tests fill it with AppendChunk.
    EXPECT_FALSE(rs->PutCollect("sj", "text"));
}

// Assigning to a field of the current row starts the edit without a separate call. The second row
// is there to catch an update that reaches more than the row it was read from.
TEST_P(BackendTest, ChangedRowIsWrittenBack) {
    Exec("insert into t (id, mc) values ('a', 'old')");
    Exec("insert into t (id, mc) values ('b', 'other')");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where id='a'");
    ASSERT_TRUE(rs->PutCollect("mc", "new"));
    EXPECT_EQ(rs->GetEditMode(), ado::adEditInProgress);
    ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    EXPECT_EQ(Count(" where mc='new'"), 1);
    EXPECT_EQ(Count(" where mc='other'"), 1);
}

TEST_P(BackendTest, TenMegabyteBlobRoundTrips) {
    ado::Bytes blob(10 * 1024 * 1024);
    // The counter is a single byte and wraps from 255 to 0, so the content runs 7, 8, up to 255,
    // then 0, 1 and so on, and holds every byte value including zero.
    std::iota(blob.begin(), blob.end(), static_cast<std::uint8_t>(7));
    {
        // The writing recordset lives in a block of its own and is gone before the blob is read
        // back. The blob is appended before the key is set, so a pending row must accept its
        // fields in any order.
        ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(blob)));
        ASSERT_TRUE(rs->PutCollect("id", "big"));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select sj from t where id='big'");
    ado::Field f = rs->GetField("sj");
    EXPECT_EQ(f.GetType(), ado::adLongVarBinary);
    // This has to hold before going on, because the same size is then used as the length of the
    // one big read.
    ASSERT_EQ(f.GetActualSize(), static_cast<long>(blob.size()));
    const ado::Variant whole = f.GetChunk(f.GetActualSize());
    ASSERT_EQ(whole.GetKind(), ado::Variant::Kind::Bytes);
    EXPECT_TRUE(whole.AsBytes() == blob);
    EXPECT_TRUE(f.GetChunk(10).IsNull()); // nothing after the end
}

// Appending joins the pieces: 1, 2, 3 and then 4, 5 are stored as five bytes, even though GetField
// is called anew for the second piece.
TEST_P(BackendTest, ChunksReadAndAppendInPieces) {
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t where 1=0");
    ASSERT_TRUE(rs->AddNew());
    ASSERT_TRUE(rs->PutCollect("id", "p"));
    ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes{1, 2, 3})));
    ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes{4, 5})));
    ASSERT_TRUE(rs->Update());
    ado::RecordsetPtr back = adotest::Query(m_conn, "select sj from t");
    // The field remembers how far it has been read. Asking for 3 bytes gives 1, 2, 3, asking again
    // gives the 2 that are left, and the third call finds nothing and returns null.
    ado::Field f = back->GetField(0L);
    EXPECT_EQ(f.GetChunk(3).AsBytes(), (ado::Bytes{1, 2, 3}));
    EXPECT_EQ(f.GetChunk(3).AsBytes(), (ado::Bytes{4, 5}));
    EXPECT_TRUE(f.GetChunk(3).IsNull());
}

TEST_P(BackendTest, RolledBackTransactionKeepsNothing) {
    ASSERT_TRUE(m_conn->BeginTrans());
    Exec("insert into t (id) values ('x')");
    // Transactions do not nest. The refused second start leaves the first one open, so the
    // rollback after it still has something to undo.
    EXPECT_FALSE(m_conn->BeginTrans());
    ASSERT_TRUE(m_conn->RollbackTrans());
    EXPECT_EQ(Count(), 0);
    ASSERT_TRUE(m_conn->BeginTrans());
    Exec("insert into t (id) values ('y')");
    ASSERT_TRUE(m_conn->CommitTrans());
    EXPECT_EQ(Count(), 1);
    // The transaction is already closed by the commit above, so a second commit is refused.
    EXPECT_FALSE(m_conn->CommitTrans());
}

TEST_P(BackendTest, FailingStatementsReportTheDatabaseMessage) {
    EXPECT_FALSE(m_conn->Execute("selec * from t"));
    EXPECT_NE(m_conn->GetLastError().GetCode(), 0);
    EXPECT_FALSE(m_conn->GetLastError().GetDescription().empty());
    ado::RecordsetPtr rs = ado::Recordset::Create();
    EXPECT_FALSE(rs->Open("select * from missing_table", m_conn));
    // A failed Open leaves the recordset closed instead of open and empty, so callers can tell the
    // two apart by its state.
    EXPECT_EQ(rs->GetState(), ado::adStateClosed);
    EXPECT_TRUE(rs->IsEOF()); // a closed recordset answers and keeps the error
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrObjectClosed);
}

// The same cause gives two codes: the connection says that it is closed itself, while a recordset
// opened on it says that its connection cannot be used.
TEST_P(BackendTest, ClosedConnectionRefusesWork) {
    ASSERT_TRUE(m_conn->Close());
    EXPECT_EQ(m_conn->GetState(), ado::adStateClosed);
    EXPECT_FALSE(m_conn->Execute("select 1"));
    EXPECT_EQ(m_conn->GetLastError().GetCode(), ado::kErrObjectClosed);
    ado::RecordsetPtr rs = ado::Recordset::Create();
    EXPECT_FALSE(rs->Open("select * from t", m_conn));
    EXPECT_EQ(rs->GetLastError().GetCode(), ado::kErrInvalidConnection);
}

TEST_P(BackendTest, SavedImageLoadsAsReadOnlyCopy) {
    Exec("insert into t (id, mc, sl, je, rq) values ('a', '中文', 7, 1.25, '2013-09-13 08:30:00')");
    ado::RecordsetPtr rs = adotest::Query(m_conn, "select * from t");
    // The blob is appended to a row that already exists, so this Update changes a row where the
    // one in AddNewInsertsAndDuplicateKeyFails inserts one.
    ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes{0, 255, 9})));
    ASSERT_TRUE(rs->Update());
    // The row is queried again before saving, so the image is made from what the database stored.
    ado::RecordsetPtr source = adotest::Query(m_conn, "select * from t");
    ado::Bytes image;
    ASSERT_TRUE(source->Save(image));

    ado::RecordsetPtr copy = ado::Recordset::Create();
    ASSERT_TRUE(copy->Load(image)) << copy->GetLastError().GetDescription();
    ASSERT_EQ(copy->GetRecordCount(), 1);
    // Name, type and value are compared field by field, which also covers the blob with its zero
    // byte and the date with its time.
    for (long i = 0; i < source->GetFieldCount(); ++i) {
        EXPECT_EQ(copy->GetField(i).GetName(), source->GetField(i).GetName());
        EXPECT_EQ(copy->GetField(i).GetType(), source->GetField(i).GetType());
        EXPECT_TRUE(copy->GetCollect(i) == source->GetCollect(i)) << copy->GetField(i).GetName();
    }
    // The copy was loaded from bytes and given no connection; it can be read and moved through,
    // but new rows and changed values are refused.
    EXPECT_TRUE(copy->IsReadOnly());
    EXPECT_FALSE(copy->AddNew());
    EXPECT_FALSE(copy->PutCollect("mc", "x"));
}

// The backend's name becomes the last part of the test name, as in
// BothBackends/BackendTest.ChangedRowIsWrittenBack/Odbc, so one backend can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(BothBackends, BackendTest, ::testing::Values(Backend::Sqlite, Backend::Odbc),
                         [](const auto& info) { return adotest::BackendName(info.param); });

} // namespace
