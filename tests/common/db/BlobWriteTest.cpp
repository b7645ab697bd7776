// The one way a blob request reaches a database of its own: statements, then rows, all or none.
#include "common/db/BlobWrite.h"
#include "common/db/CAdoDatabase.h"
#include "platform/ui/core/WorkMonitor.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::shared_ptr<const std::vector<std::uint8_t>> Bytes(const std::string& text) {
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

// Counts only Tick, since that is the call the tests use to measure progress; position and text
// are dropped.
class CountingMonitor : public ui::WorkMonitor {
public:
    void Tick() override { ++ticks; }
    void SetPos(int) override {}
    void SetText(const std::string&) override {}
    int ticks = 0;
};

// Each test gets a new database file in its own temporary directory, with one row in each of T, F
// and M. D and SJ of row A and SJ of F0 start as null, so a later value there can only come from
// the write under test.
class BlobWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(m_dir.File("db.db")));
        ASSERT_TRUE(m_db.Connect(kDbAccessOdbc, m_dir.File("db.db"), "", "Admin", "")) << m_db.m_strError;
        ASSERT_TRUE(
            m_db.ExecuteBatch({"create table T (ID varchar(40), N int, D datetime, SJ image)",
                               "create table F (ID varchar(40), TID varchar(40), SJ image)",
                               "create table M (ID varchar(40))", "insert into T (ID, N) values ('A', 1)",
                               "insert into F (ID, TID) values ('F0', 'A')", "insert into M (ID) values ('m')"}))
            << m_db.m_strError;
    }

    // Replaces row A of T by a new one with two files, marking M on the way.
    BlobWrite Replacement() {
        // The statements have to run before the rows: the new row reuses the id A and the new
        // files reuse TID A, so deletes that ran later would remove them again. Three statements
        // and three rows make six steps.
        BlobWrite write;
        write.arrStatements = {"delete from T where ID='A'", "delete from F where TID='A'", "update M set ID='marked'"};
        // The condition 1=0 selects nothing, so each query supplies the columns of its table for
        // adding a row without loading existing ones.
        write.arrRows = {{"select * from T where 1=0", "SJ", {{{"ID", "A"}, {"N", "2"}, {"D", ""}}, Bytes("doc")}},
                         {"select * from F where 1=0", "SJ", {{{"ID", "F1"}, {"TID", "A"}}, Bytes("one")}},
                         {"select * from F where 1=0", "SJ", {{{"ID", "F2"}, {"TID", "A"}}, nullptr}}};
        return write;
    }
    // What the tables hold, in one line.
    std::string Content() {
        std::vector<std::string> rows;
        // Null shows as a dash in D and SJ, which keeps it apart from an empty text. Sorting by
        // table letter and id makes the line comparable as a whole; the starting content reads
        // F|F0|A||-;M|m|||;T|A|1|-|-; in this form.
        m_db.QueryRows("select 'T', ID, N, ifnull(D,'-'), ifnull(cast(SJ as text),'-') from T union all "
                       "select 'F', ID, TID, '', ifnull(cast(SJ as text),'-') from F union all "
                       "select 'M', ID, '', '', '' from M order by 1, 2",
                       rows);
        std::string all;
        for (const std::string& row : rows) {
            all += row + ";";
        }
        return all;
    }

    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

TEST_F(BlobWriteTest, StatementsRunThenRowsAreAddedWithTheirBytes) {
    CountingMonitor monitor;
    EXPECT_EQ(ApplyBlobWrite(m_db, Replacement(), &monitor), std::nullopt);
    // An empty text in a date column is no value; a row without bytes leaves its blob column without one.
    EXPECT_EQ(Content(), "F|F1|A||one;F|F2|A||-;M|marked|||;T|A|2|-|doc;");
    EXPECT_EQ(monitor.ticks, 6) << "every statement and every row";
    EXPECT_FALSE(m_db.m_pConnection->InTransaction());
}

// Each case breaks one step of an otherwise valid write, at a different depth: the third
// statement, the opening of a row query, a column name, the blob column or a value. The content
// must equal the earlier snapshot although the deletes come first in the write.
TEST_F(BlobWriteTest, AFailureAtAnyStepKeepsNoneOfIt) {
    const std::string before = Content();
    struct Case {
        const char* name;
        std::function<void(BlobWrite&)> spoil;
        const char* cause; // nullptr: the database's own description
    } cases[] = {
        {"a statement fails", [](BlobWrite& w) { w.arrStatements[2] = "update NOSUCH set ID=1"; }, nullptr},
        {"a row query fails", [](BlobWrite& w) { w.arrRows[1].strRowQuery = "select * from NOSUCH where 1=0"; },
         nullptr},
        {"the last row names a column its table lacks",
         [](BlobWrite& w) {
             w.arrRows[2].row.arrValues.push_back({"NOSUCH", "x"});
         },
         kUnknownColumn},
        {"a row's blob column is missing", [](BlobWrite& w) { w.arrRows[1].strBlobColumn = "NOSUCH"; }, kUnknownColumn},
        {"a value its column refuses", [](BlobWrite& w) { w.arrRows[0].row.arrValues[1].second = "two"; }, nullptr},
    };
    for (const Case& c : cases) {
        // A new write for each case keeps one spoiled step from leaking into the next.
        BlobWrite write = Replacement();
        c.spoil(write);
        const std::optional<std::string> failure = ApplyBlobWrite(m_db, write);
        ASSERT_TRUE(failure) << c.name;
        if (c.cause != nullptr) {
            EXPECT_EQ(*failure, c.cause) << c.name;
        } else {
            EXPECT_FALSE(failure->empty()) << c.name;
        }
        EXPECT_EQ(Content(), before) << c.name;
        EXPECT_FALSE(m_db.m_pConnection->InTransaction()) << c.name;
    }
    // The trigger refuses only F2, the last row, so the failure comes when the statements and the
    // first two rows have already gone through. Its own message must come back unchanged as the
    // cause.
    ASSERT_TRUE(m_db.Execute("create trigger refuse before insert on F when new.ID='F2' "
                             "begin select raise(abort, 'no second file'); end"));
    EXPECT_EQ(ApplyBlobWrite(m_db, Replacement()), std::optional<std::string>("no second file"));
    EXPECT_EQ(Content(), before);
}

// Several requests stored as one unit: inside the caller's transaction the caller decides what stays.
TEST_F(BlobWriteTest, InsideTheCallersTransactionTheCallerCommitsOrRollsBack) {
    const std::string before = Content();
    ASSERT_TRUE(m_db.m_pConnection->BeginTrans());
    EXPECT_EQ(ApplyBlobWrite(m_db, Replacement()), std::nullopt);
    // ApplyBlobWrite must neither commit nor end a transaction it did not begin; the rollback
    // below can undo the write only because it is still pending.
    EXPECT_TRUE(m_db.m_pConnection->InTransaction());
    ASSERT_TRUE(m_db.m_pConnection->RollbackTrans());
    EXPECT_EQ(Content(), before);

    // The same write again, this time committed, shows that the rollback left the database ready
    // for another transaction.
    ASSERT_TRUE(m_db.m_pConnection->BeginTrans());
    EXPECT_EQ(ApplyBlobWrite(m_db, Replacement()), std::nullopt);
    ASSERT_TRUE(m_db.m_pConnection->CommitTrans());
    EXPECT_EQ(Content(), "F|F1|A||one;F|F2|A||-;M|marked|||;T|A|2|-|doc;");
}

TEST_F(BlobWriteTest, TheDatabaseWritesABlobRequestAndARecordThroughIt) {
    BlobRequest request;
    request.strPreStatement = "delete from T where ID='A'";
    request.strRowQuery = "select * from T where 1=0";
    // The id contains the characters |, # and %, which must survive the packing of the request
    // into one text by BuildBlobRequest and the unpacking in WriteBlob.
    request.arrValues = {{"ID", "A|#%"}, {"N", "3"}};
    request.strBlobColumn = "SJ";
    // The zero in the middle shows that the bytes are stored by length: the column must report 3,
    // not stop after the x.
    const std::vector<std::uint8_t> bytes = {'x', 0, 'y'};
    ASSERT_TRUE(m_db.WriteBlob(BuildBlobRequest(request), &bytes)) << m_db.m_strError;
    EXPECT_EQ(m_db.QueryValue("select count(*) from T where ID='A'"), "0");
    EXPECT_EQ(m_db.QueryValue("select length(SJ) from T where ID='A|#%'"), "3");
    // The unknown column makes the packed request fail in the same way as a direct ApplyBlobWrite,
    // but here the cause gets a prefix in m_strError.
    request.arrValues.push_back({"NOSUCH", "x"});
    EXPECT_FALSE(m_db.WriteBlob(BuildBlobRequest(request), &bytes));
    EXPECT_EQ(m_db.m_strError, std::string("错误原因:") + kUnknownColumn);
    EXPECT_FALSE(m_db.WriteBlob("a#b", &bytes));
    EXPECT_EQ(m_db.m_strError, kBlobPartsWrong);

    // A record without its id writes nothing; its failures read as the data service answers them.
    RecordRows record;
    // The record has a RID but no WID, and WID is the one that is demanded. The prefix of record
    // errors ends in a full-width colon, while the blob error above has an ASCII one, so code that
    // compares prefixes must keep the two apart.
    record.record = {{{"RID", "P1"}}, Bytes("doc")};
    EXPECT_FALSE(m_db.WriteRecord(record, nullptr));
    EXPECT_EQ(m_db.m_strError, "错误原因：记录没有WID");
    record.record.arrValues.push_back({"WID", "W1"});
    EXPECT_FALSE(m_db.WriteRecord(record, nullptr)); // this database has no AD02
    // Only the prefix is compared, because the rest of the text is the database's own wording.
    EXPECT_EQ(m_db.m_strError.rfind("错误原因：", 0), 0u) << m_db.m_strError;
}

} // namespace
