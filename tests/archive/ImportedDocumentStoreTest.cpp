// A document of the batch import stored as an archive record through the store's door for imported documents:
// its row replaced in one transaction, the file's bytes as its document, the warning linkage of its kind applied
// as for every other road.
#include "archive/AutoImport.h"
#include "archive/page/ArchiveRows.h"
#include "common/checksum/CCrc32.h"
#include "common/text/CFuncString.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/store/RecordStore.h"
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
    static constexpr forms::WarningRules kAllRules{
        forms::kWarnPetitions | forms::kWarnAccountability | forms::kWarnSanction, 2};

    forms::StoreOutcome Store(const archive::AutoImportDocument& document, const std::string& tid = "") {
        forms::ArchiveRecord record = archive::DocumentArchiveRecord(document, "admin");
        record.tid = tid;
        return forms::StoreImportedRecord(m_db, record, document.path, kAllRules);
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

// Whatever road made a record, the store marks it by its kind: an imported record of a kind the rules watch is
// marked as the form view's store marks it, and a petition counts the person's earlier ones of the year.
TEST_F(ImportedDocumentStore, AnImportedRecordGetsTheWarningLinkageOfItsKind) {
    const std::string path = m_dir.File("a.pdf");
    admintest::WriteBytes(path, "document");
    struct Case {
        const char* name;
        const char* tid;
        const char* expected; // ZT/YJID/FS of the record
    };
    const Case cases[] = {
        {"sanction", templates::kPenaltyRecordId, "3/65536/0"},
        {"accountability", templates::kAccountabilityId, "2/512/0"},
        {"first petition of the year", templates::kPetitionsId, "0/0/0"},
    };
    // The batch import dates a document today, the year the petitions are counted in.
    const std::string today = CFuncString::GetCurrentTimeString(false).substr(0, 10);
    int n = 0;
    for (const Case& c : cases) {
        archive::AutoImportDocument document = Document(path);
        document.date = today;
        document.wid = "W" + std::to_string(++n);
        const forms::StoreOutcome outcome = Store(document, c.tid);
        ASSERT_TRUE(outcome.Stored()) << c.name << ": " << outcome.error;
        EXPECT_EQ(m_db.QueryValue("select ZT||'/'||YJID||'/'||FS from AD02 where WID='" + document.wid + "'"),
                  c.expected)
            << c.name;
    }
    // The second petition of the year reaches the threshold: both are marked, in the record's own transaction.
    archive::AutoImportDocument second = Document(path);
    second.date = today;
    second.wid = "W4";
    ASSERT_TRUE(Store(second, templates::kPetitionsId).Stored());
    EXPECT_EQ(m_db.QueryValue("select group_concat(WID||':'||ZT||'/'||YJID||'/'||FS, ' ') from "
                              "(select * from AD02 where TID='" +
                              std::string(templates::kPetitionsId) + "' order by WID)"),
              "W3:2/256/2 W4:2/256/2");
}

} // namespace
