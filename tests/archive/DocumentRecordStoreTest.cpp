// A document stored as an archive record: its row replaced in one transaction, the file's bytes as its
// document.
#include "archive/DocumentRecordStore.h"
#include "archive/page/ArchiveRows.h"
#include "common/checksum/CCrc32.h"
#include "tests/admin/AdminTestSupport.h"

namespace {

class DocumentRecordStore : public admintest::AdminTest {
protected:
    // The fixed wid makes every document here the same record, so a second store has to replace
    // the first. Its quote also tests the escaping in the delete and the insert.
    archive::AutoImportDocument Document(const std::string& path) {
        archive::AutoImportDocument d;
        d.path = path;
        d.kind = 4;
        d.wid = "W'1";
        d.personId = "P1";
        d.name = "审计报告";
        d.date = "2021-05-06";
        return d;
    }
};

TEST_F(DocumentRecordStore, StoresAndReplacesTheRecordWithTheFilesBytes) {
    const std::string path = m_dir.File("a.pdf");
    admintest::WriteBytes(path, "first");
    std::string error;
    ASSERT_TRUE(archive::StoreDocumentRecord(m_db, Document(path), "admin", error)) << error;
    // Same path and same wid with new bytes: the checks below would find two rows or the old text
    // if the store merely added or kept the record.
    admintest::WriteBytes(path, "second");
    ASSERT_TRUE(archive::StoreDocumentRecord(m_db, Document(path), "admin", error)) << error;
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD02"), "1");
    EXPECT_EQ(m_db.QueryValue("select RID||'/'||WJM||'/'||LX||'/'||QSRQ||'/'||LRR||'/'||SBZT from AD02"),
              "P1/审计报告/4/2021-05-06/admin/0");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02"), "second");
    EXPECT_EQ(m_db.QueryValue("select WCRC from AD02"), GetFileCrc32String(path));
    // The person's archive list shows it.
    EXPECT_EQ(m_db.QueryValue(archive::ArchiveListStatement("P1", false, 0)), "审计报告");
}

TEST_F(DocumentRecordStore, FailuresKeepTheOldRow) {
    const std::string path = m_dir.File("a.pdf");
    admintest::WriteBytes(path, "first");
    std::string error;
    ASSERT_TRUE(archive::StoreDocumentRecord(m_db, Document(path), "admin", error)) << error;
    // The unreadable file is reported by its own message, not by one from the database.
    EXPECT_FALSE(archive::StoreDocumentRecord(m_db, Document(m_dir.File("missing.pdf")), "admin", error));
    EXPECT_EQ(error, archive::kDocumentUnreadable);
    // Created after the first store, which it would refuse as well. From here on the old row can
    // be removed but no new one put in, so finding "first" at the end proves that the failed
    // replacement was rolled back.
    Exec(m_db, "create trigger refuse before insert on AD02 begin select raise(abort,'full'); end");
    admintest::WriteBytes(path, "second");
    EXPECT_FALSE(archive::StoreDocumentRecord(m_db, Document(path), "admin", error));
    EXPECT_EQ(error, "错误原因：full");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02"), "first");
}

} // namespace
