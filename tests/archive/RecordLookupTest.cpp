// Single facts of archive records and their files, read by id.
#include "archive/store/BlobStore.h"
#include "archive/store/RecordLookup.h"
#include "common/db/SqlText.h"
#include "forms/hooks/ArchiveSession.h"
#include "tests/archive/ArchiveDatabase.h"

#include <algorithm>

namespace {

// Rows go in through a recordset, so ids with quotes such as W'2 reach the tables without SQL
// escaping, and any escaping under test is that of the lookups themselves.
class RecordLookup : public archivetest::ArchiveDatabase {
protected:
    // A fatal assertion in a void helper leaves only the helper: the test goes on after a failed
    // statement, so later failures may merely follow from this one.
    void Exec(const std::string& sql) { ASSERT_TRUE(m_db.Execute(sql)) << sql << ": " << m_db.m_strError; }
    // A record of the person with a kind and, unless empty, a document.
    void AddRecord(const std::string& wid, const std::string& rid, const std::string& wjm, int kind,
                   const std::string& document = {}) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The condition 1=0 holds for no row, so the recordset opens empty but with the table's
        // columns, ready for AddNew.
        ASSERT_TRUE(m_db.OpenRecordset("select * from AD02 where 1=0", rs)) << m_db.m_strError;
        ASSERT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("WID", wid));
        EXPECT_TRUE(rs->PutCollect("RID", rid));
        EXPECT_TRUE(rs->PutCollect("WJM", wjm));
        EXPECT_TRUE(rs->PutCollect("LX", kind));
        // With an empty document SJ is never touched, so the row is stored without bytes rather
        // than with a chunk of length zero.
        if (!document.empty()) {
            rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(document.begin(), document.end())));
        }
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
    void AddFile(const std::string& id, const std::string& name, const std::string& bytes) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(m_db.OpenRecordset("select * from AD03 where 1=0", rs)) << m_db.m_strError;
        ASSERT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("ID", id));
        EXPECT_TRUE(rs->PutCollect("WJM", name));
        rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end())));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
    }
};

// The marker makes a value of another kind fail the comparison visibly, and AsBytes is called only
// on a value that holds bytes.
std::string Text(const ado::Variant& value) {
    if (value.GetKind() != ado::Variant::Kind::Bytes) {
        return "<no bytes>";
    }
    return std::string(value.AsBytes().begin(), value.AsBytes().end());
}

TEST_F(RecordLookup, KindOwnerAndIdsOfRecords) {
    AddRecord("W1", "P1", "一", 3);
    AddRecord("W'2", "P'2", "二", 4);
    EXPECT_EQ(archive::RecordKindOf(m_db, "W1"), 3);
    EXPECT_EQ(archive::RecordKindOf(m_db, "W'2"), 4);
    // The whole text has to be taken as one id. Pasted unescaped between quotes, it would make the
    // condition true for every row and bring back 3 or 4 instead of the 0 of an unknown record.
    EXPECT_EQ(archive::RecordKindOf(m_db, "x' or '1'='1"), 0);
    EXPECT_EQ(archive::RecordOwnerOf(m_db, "W'2"), "P'2");
    EXPECT_EQ(archive::RecordOwnerOf(m_db, "none"), "");
    std::vector<std::string> wids;
    std::string error;
    ASSERT_TRUE(archive::ListRecordIds(m_db, wids, error)) << error;
    // Sorting keeps the test free of the order the ids are read in; the apostrophe sorts before
    // the digit 1, so W'2 comes first.
    std::sort(wids.begin(), wids.end());
    EXPECT_EQ(wids, (std::vector<std::string>{"W'2", "W1"}));
    m_db.Close();
    wids.clear();
    EXPECT_FALSE(archive::ListRecordIds(m_db, wids, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RecordLookup, AnOfflineFileOpensOnItsFirstRecordByName) {
    EXPECT_FALSE(archive::FirstOfflineRecord(m_db)) << "no record";
    AddRecord("W1", "P1", "乙记录", 0);
    EXPECT_FALSE(archive::FirstOfflineRecord(m_db)) << "a record of a person the file does not hold";
    Exec("insert into AD01 (ID,MC,LX) values ('P1','张三',1)");
    // Added after W1, yet expected first: "B record" sorts before the Chinese name, so the choice
    // follows the name and not the order of insertion.
    AddRecord("W2", "P1", "B record", 0);
    const std::optional<archive::OfflineRecord> first = archive::FirstOfflineRecord(m_db);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->wid, "W2");
    EXPECT_EQ(first->personId, "P1");
    EXPECT_EQ(first->personName, "张三");
}

TEST_F(RecordLookup, AStoredFileWithItsName) {
    AddFile("F'1", "照片.jpg", "JPEG");
    File("F2", "W1"); // a row without bytes
    const std::optional<archive::StoredFile> file = archive::ReadStoredFile(m_db, "F'1");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "照片.jpg");
    EXPECT_EQ(Text(file->data), "JPEG");
    // A row that exists but holds no bytes gives the same empty result as an id that has no row.
    EXPECT_FALSE(archive::ReadStoredFile(m_db, "F2"));
    EXPECT_FALSE(archive::ReadStoredFile(m_db, "none"));
}

// The session of network mode: every query travels as text and comes back as rows.
class RowsSession : public forms::ArchiveSession {
public:
    // Keeps each statement for the test to inspect and answers with whatever rows holds: an empty
    // optional is a failed query, an empty vector a query that found nothing.
    std::optional<std::vector<std::vector<std::string>>> QueryRows(const std::string& sql) override {
        statements.push_back(sql);
        return rows;
    }
    std::optional<std::vector<std::vector<std::string>>> rows;
    std::vector<std::string> statements;
};

TEST(StoredFileName, IsTheFirstCellOfTheSessionsAnswer) {
    RowsSession session;
    EXPECT_FALSE(archive::StoredFileName(session, "a'b")) << "the query failed";
    // Checked before the further calls below, each of which may add a statement. The quote in a'b
    // is doubled inside the literal.
    EXPECT_EQ(session.statements, std::vector<std::string>{"select wjm from ad03 where id='a''b'"});
    session.rows.emplace();
    EXPECT_FALSE(archive::StoredFileName(session, "a")) << "no row";
    // A row without cells has to be caught separately, since reading its first cell would go past
    // the end.
    session.rows->push_back({});
    EXPECT_FALSE(archive::StoredFileName(session, "a")) << "a row without cells";
    session.rows->front().push_back("扫描.png");
    EXPECT_EQ(archive::StoredFileName(session, "a"), "扫描.png");
}

} // namespace
