// A document of the batch import stored as an archive record through the one store of archive records:
// its row replaced in one transaction, the file's bytes as its document.
#include "archive/AutoImport.h"
#include "archive/page/ArchiveRows.h"
#include "common/checksum/CCrc32.h"
#include "common/text/CFuncString.h"
#include "forms/store/ArchiveStore.h"
#include "tests/admin/AdminTestSupport.h"

namespace {

class ImportedDocumentStore : public admintest::AdminTest {
protected:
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
    forms::StoreOutcome Store(const archive::AutoImportDocument& document) {
        return forms::StoreArchiveRow(m_db, archive::DocumentArchiveRecord(document, "admin"), document.path);
    }
};

TEST_F(ImportedDocumentStore, StoresAndReplacesTheRecordWithTheFilesBytes) {
    const std::string path = m_dir.File("a.pdf");
    admintest::WriteBytes(path, "first");
    ASSERT_TRUE(Store(Document(path)).Stored());
    admintest::WriteBytes(path, "second");
    const forms::StoreOutcome again = Store(Document(path));
    ASSERT_TRUE(again.Stored()) << again.error;
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD02"), "1");
    EXPECT_EQ(
        m_db.QueryValue("select RID||'/'||WJM||'/'||LX||'/'||QSRQ||'/'||LRR||'/'||SBZT||'/'||ZT||'/'||YJID||'/'||FS "
                        "from AD02"),
        "P1/审计报告/4/2021-05-06/admin/0/0/0/0");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02"), "second");
    EXPECT_EQ(m_db.QueryValue("select WCRC from AD02"), GetFileCrc32String(path));
    const std::string today = CFuncString::GetCurrentTimeString(false);
    EXPECT_EQ(m_db.QueryValue("select ZZRQ||'/'||NF from AD02"), today + "/" + today.substr(0, 4));
    // The person's archive list shows it.
    EXPECT_EQ(m_db.QueryValue(archive::ArchiveListStatement("P1", false, 0)), "审计报告");
}

TEST_F(ImportedDocumentStore, FailuresKeepTheOldRow) {
    const std::string path = m_dir.File("a.pdf");
    admintest::WriteBytes(path, "first");
    ASSERT_TRUE(Store(Document(path)).Stored());
    forms::StoreOutcome outcome = Store(Document(m_dir.File("missing.pdf")));
    EXPECT_EQ(outcome.failure, forms::StoreFailure::FileUnreadable);
    EXPECT_EQ(outcome.error, "文件打开失败");
    Exec(m_db, "create trigger refuse before insert on AD02 begin select raise(abort,'full'); end");
    admintest::WriteBytes(path, "second");
    outcome = Store(Document(path));
    EXPECT_EQ(outcome.failure, forms::StoreFailure::Database);
    EXPECT_EQ(outcome.error, "错误原因：full");
    EXPECT_EQ(m_db.QueryValue("select cast(SJ as text) from AD02"), "first");
}

} // namespace
