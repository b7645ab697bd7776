/*
 * Checks that an archive record and its attachments are stored together or not at all, in a local
 * database as well as through the network channel. The helpers build a record and write its files
 * to disk, the store reads those files, and the tests read the rows of ad02 and ad03 back.
 * Failures come from SQLite triggers or from files that cannot be read, after which the older rows
 * must be unchanged. For warnings the order matters: the rules first change the new record and
 * collect statements for other records, then the store runs these together with the new row.
 */
#include "../templates/TemplateDatabase.h"

#include "common/checksum/CCrc32.h"
#include "common/db/BlobWrite.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/WarningLinkage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using forms::ArchiveRecord;

// A complete record with an ordinary value in each field set here; a test changes only what it is
// about. The same wid means the same record, so storing it twice replaces the row.
ArchiveRecord Record(const std::string& wid, const std::string& tid = templates::kMainVolumeId) {
    ArchiveRecord r;
    r.rid = "P1";
    r.wjm = "01.领导干部廉政档案正卷";
    r.nr = "全文";
    r.lrr = "admin";
    r.qsrq = "2023-04-05";
    r.zzrq = "2024-05-06";
    r.zt = "1";
    r.bjxx = "黄色";
    r.bz = "备注";
    r.lx = "0";
    r.wid = wid;
    r.tid = tid;
    r.tcrc = "ABC";
    // Not the checksum of any document used here. The store calculates its own, so this value must
    // not turn up in the row.
    r.wcrc = "DEF";
    r.nf = "2024";
    r.yjid = "0";
    r.fs = "0";
    r.zdjh = "a|b";
    return r;
}

class ArchiveStore : public templatetest::TemplateDatabase {
protected:
    forms::StoreOutcome Store(const ArchiveRecord& record, const std::string& bytes = "document bytes",
                              const forms::RecordExtras& extras = {}) {
        // The document is written to the same file name each time, so a second store reads the new
        // bytes.
        return forms::StoreArchiveRow(m_db, record, WriteFile("doc.vrx", bytes), extras);
    }
    // A page picture of the record, its file holding the bytes.
    forms::AttachmentFile Picture(const std::string& id, const std::string& bytes) {
        // The values are positional: page, id, file name, remark, user, size, date and local path.
        // The first seven go to PID, ID, WJM, BZ, LRR, WJDX and RQ.
        return {"PAGE-" + id, id, id + ".jpg", "", "admin", "", "2024-05-06", WriteFile(id + ".jpg", bytes), nullptr};
    }
    // The wid goes into the statement as it is, so a caller has to double a quote in it: "W''1"
    // finds the record W'1.
    std::string StoredBytes(const std::string& wid) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(m_db.OpenRecordset("select sj from ad02 where wid='" + wid + "'", rs));
        // A text of its own, so that a missing row is not mistaken for an empty document.
        if (rs->IsEOF()) {
            return "<no row>";
        }
        const ado::Bytes& b = rs->GetCollect("sj").AsBytes();
        return std::string(b.begin(), b.end());
    }
};

TEST_F(ArchiveStore, TheRowHoldsTheDocumentAndEveryColumnAndReplacesTheOldOne) {
    ASSERT_TRUE(Store(Record("W1")).Stored());
    // Two values differ from the record on purpose: wcrc is the checksum of the 14 bytes stored,
    // not "DEF", and sbzt comes back as 0 although the record does not set it.
    EXPECT_EQ(Row("select rid,wjm,nr,lrr,qsrq,zzrq,zt,bjxx,bz,lx,sbzt,wid,tid,tcrc,wcrc,nf,yjid,fs,zdjh from ad02 "
                  "where wid='W1'"),
              (std::vector<std::string>{"P1", "01.领导干部廉政档案正卷", "全文", "admin", "2023-04-05", "2024-05-06",
                                        "1", "黄色", "备注", "0", "0", "W1", templates::kMainVolumeId, "ABC",
                                        GetCrc32String("document bytes", 14), "2024", "0", "0", "a|b"}));
    EXPECT_EQ(StoredBytes("W1"), "document bytes");

    ArchiveRecord again = Record("W1");
    // The quotes have to arrive as text and must not end the value in the statement.
    again.wjm = "O'Brien's";
    ASSERT_TRUE(Store(again, "second").Stored());
    // The second document has another checksum, yet the old row is gone: the wid decides what is
    // replaced.
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W1'"), "1");
    EXPECT_EQ(Value("select wjm from ad02 where wid='W1'"), "O'Brien's");
    EXPECT_EQ(StoredBytes("W1"), "second");
}

TEST_F(ArchiveStore, EmptyDatesAndNumbersAreStoredAsNoValue) {
    ArchiveRecord record = Record("W1");
    record.qsrq.clear();
    record.nf.clear();
    record.bz.clear();
    ASSERT_TRUE(Store(record).Stored());
    // One condition for all three: the empty date and number become null, while the empty text
    // stays an empty text.
    EXPECT_EQ(Value("select count(*) from ad02 where wid='W1' and qsrq is null and nf is null and bz=''"), "1");
}

TEST_F(ArchiveStore, AFailingInsertKeepsTheOldRow) {
    ASSERT_TRUE(Store(Record("W1"), "old").Stored());
    // Refuses only rows with this bz, so the first store is not affected. The new row fails while
    // it replaces the old one, and the old one must come back with the rollback.
    ASSERT_TRUE(m_db.Execute("create trigger refuse_ad02 before insert on ad02 when new.bz='refuse' "
                             "begin select raise(abort, 'refused by trigger'); end"));
    ArchiveRecord refused = Record("W1");
    refused.bz = "refuse";
    const forms::StoreOutcome outcome = Store(refused, "new");
    EXPECT_EQ(outcome.failure, forms::StoreFailure::Database);
    // Only the beginning is fixed; the rest is the message of the database.
    EXPECT_EQ(outcome.error.rfind("错误原因：", 0), 0u) << outcome.error;
    EXPECT_EQ(StoredBytes("W1"), "old");
    EXPECT_EQ(Value("select bz from ad02 where wid='W1'"), "备注");
}

TEST_F(ArchiveStore, AnUnreadableDocumentWritesNothing) {
    ASSERT_TRUE(Store(Record("W1"), "old").Stored());
    // A document of zero bytes is treated like a missing one and is refused before the old row is
    // touched.
    for (const std::string& path : {m_dir.File("missing.vrx"), WriteFile("empty.vrx", "")}) {
        const forms::StoreOutcome outcome = forms::StoreArchiveRow(m_db, Record("W1"), path);
        EXPECT_EQ(outcome.failure, forms::StoreFailure::FileUnreadable);
        EXPECT_EQ(outcome.error, "文件打开失败");
        EXPECT_EQ(StoredBytes("W1"), "old");
    }
}

TEST_F(ArchiveStore, TheRecordAndItsPicturesGoInTogetherOrNotAtAll) {
    forms::RecordExtras extras;
    extras.files = {Picture("F1", "picture one"), Picture("F2", "picture two")};
    ASSERT_TRUE(Store(Record("W1"), "old", extras).Stored());
    // The || operator gives null as soon as one part is null, so a column that was not filled
    // would spoil the whole text.
    EXPECT_EQ(Column("select rid||'/'||wid||'/'||pid||'/'||id||'/'||wjm||'/'||lrr||'/'||rq||'/'||cast(sj as text) "
                     "from ad03 order by id"),
              (std::vector<std::string>{"P1/W1/PAGE-F1/F1/F1.jpg/admin/2024-05-06/picture one",
                                        "P1/W1/PAGE-F2/F2/F2.jpg/admin/2024-05-06/picture two"}));

    // A picture the database refuses: neither the new record nor any of its pictures, and a stored
    // record keeps its row.
    ASSERT_TRUE(m_db.Execute("create trigger refuse_ad03 before insert on ad03 when new.id='F4' "
                             "begin select raise(abort, 'no pictures'); end"));
    // F3 goes in before F4 is refused, so its row has to be taken back as well.
    extras.files = {Picture("F3", "three"), Picture("F4", "four")};
    // W1 has a row to keep, W2 is new and must leave none.
    for (const std::string wid : {"W1", "W2"}) {
        const forms::StoreOutcome outcome = Store(Record(wid), "new", extras);
        EXPECT_EQ(outcome.failure, forms::StoreFailure::Database) << wid;
        EXPECT_EQ(outcome.error, "错误原因：no pictures") << wid;
    }
    EXPECT_EQ(StoredBytes("W1"), "old");
    EXPECT_EQ(StoredBytes("W2"), "<no row>");
    // The earlier pictures of W1 are still there, so the failed store did not clear them away
    // either.
    EXPECT_EQ(Column("select id from ad03 order by id"), (std::vector<std::string>{"F1", "F2"}));

    // A picture that cannot be read: nothing is written.
    extras.files = {Picture("F5", "five"), Picture("F6", "")};
    const forms::StoreOutcome unreadable = Store(Record("W3"), "new", extras);
    EXPECT_EQ(unreadable.failure, forms::StoreFailure::FileUnreadable);
    // For an attachment the error also names the file, which tells the clerk which one of several
    // is at fault.
    EXPECT_EQ(unreadable.error, "文件打开失败：" + extras.files[1].localPath);
    EXPECT_EQ(StoredBytes("W3"), "<no row>");
    EXPECT_EQ(Value("select count(*) from ad03"), "2");
}

// A file a record cannot take whole stops the store before anything is written: the record keeps its old row
// and the clerk keeps the file pending.
TEST_F(ArchiveStore, APictureThatCannotBeReadWholeWritesNothing) {
    ASSERT_TRUE(Store(Record("W1"), "old").Stored());
    // Takes away every permission. This does not stop root, so the case below uses a missing path
    // when the test runs as root.
    const std::string locked = WriteFile("locked.jpg", "x");
    ::chmod(locked.c_str(), 0);
    const std::string oversized = m_dir.File("oversized.jpg");
    // The temporary stream is closed at the end of this statement, so the file exists when its
    // size is changed.
    std::ofstream(oversized, std::ios::binary).flush();
    // Sparse: the size alone refuses it, nothing of it is read.
    std::filesystem::resize_file(oversized, forms::kMaxArchiveFileBytes + 1);
    // Each of these must be noticed while the files are read, before the database is involved.
    const std::pair<const char*, std::string> cases[] = {
        {"missing", m_dir.File("missing.jpg")},
        {"empty", WriteFile("empty.jpg", "")},
        {"unreadable", ::geteuid() == 0 ? m_dir.File("missing2.jpg") : locked},
        {"over the size cap", oversized},
        {"a folder", m_dir.File("")},
    };
    for (const auto& [name, path] : cases) {
        forms::RecordExtras extras;
        // A readable picture comes first, so the failure is met when part of the files has already
        // been read.
        extras.files = {Picture("F1", "one")};
        extras.files.push_back({"PAGE-F2", "F2", "F2.jpg", "", "admin", "", "2024-05-06", path, nullptr});
        const forms::StoreOutcome outcome = Store(Record("W1"), "new", extras);
        EXPECT_EQ(outcome.failure, forms::StoreFailure::FileUnreadable) << name;
        EXPECT_EQ(outcome.error, "文件打开失败：" + path) << name;
    }
    EXPECT_EQ(StoredBytes("W1"), "old");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
}

TEST_F(ArchiveStore, QuotesInIdsAndAFileWithoutDateAreStoredAsTheyAre) {
    forms::RecordExtras extras;
    extras.files = {Picture("F'1", "quoted"), Picture("F2", "undated")};
    extras.files[1].date.clear();
    ASSERT_TRUE(Store(Record("W'1"), "doc", extras).Stored());
    // The doubled quote is for the statement in the helper; the stored wid is W'1.
    EXPECT_EQ(StoredBytes("W''1"), "doc");
    EXPECT_EQ(Column("select pid||'/'||wid||'/'||cast(sj as text) from ad03 where id='F''1'"),
              (std::vector<std::string>{"PAGE-F'1/W'1/quoted"}));
    // An attachment from before dates were kept: no value rather than an empty text a date column refuses.
    EXPECT_EQ(Value("select count(*) from ad03 where id='F2' and rq is null"), "1");
}

// The data channel as the store sees it: one request of rows per record.
class RecordingChannel : public CDataAccess {
protected:
    // Keeps a copy of each request, including those it then refuses, so requests counts the
    // attempts.
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor*) override {
        requests.push_back(rows);
        if (!answer) {
            m_strError = "连接失败!";
        }
        return answer;
    }

public:
    std::vector<RecordRows> requests;
    // Set to false to let the next request fail with a connection error.
    bool answer = true;
};

// A null pointer gets a text of its own, so that no blob and an empty blob look different.
std::string Text(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

TEST_F(ArchiveStore, InNetworkModeOneRequestCarriesTheRecordsRowsPicturesAndMarks) {
    RecordingChannel channel;
    ArchiveRecord record = Record("W'1");
    const std::string path = WriteFile("doc.vrx", "bytes");
    forms::RecordExtras extras;
    extras.files = {Picture("F1", "one"), Picture("F2", "two")};
    extras.statements = {"update ad02 set zt=2 where rid='P1'"};
    ASSERT_TRUE(forms::StoreArchiveRow(channel, record, path, extras).Stored());
    // Record, pictures and statements must travel in one request; in several, a broken connection
    // could leave half of them behind.
    ASSERT_EQ(channel.requests.size(), 1u);
    const RecordRows& rows = channel.requests[0];
    EXPECT_EQ(Text(rows.record.pBlob), "bytes");
    // The document's bytes are not among the values but in pBlob, so the values match the record's
    // columns in number.
    EXPECT_EQ(rows.record.arrValues.size(), record.Columns().size());
    ASSERT_NE(RecordId(rows), nullptr);
    // The id travels as plain data, without the doubled quote that a statement would need.
    EXPECT_EQ(*RecordId(rows), "W'1");
    EXPECT_EQ(rows.arrStatements, extras.statements);
    ASSERT_EQ(rows.arrFiles.size(), 2u);
    EXPECT_EQ(Text(rows.arrFiles[1].pBlob), "two");
    // Empty values are sent too, and the order of the names is part of the comparison.
    EXPECT_EQ(rows.arrFiles[1].arrValues, (std::vector<std::pair<std::string, std::string>>{{"RID", "P1"},
                                                                                            {"WID", "W'1"},
                                                                                            {"PID", "PAGE-F2"},
                                                                                            {"ID", "F2"},
                                                                                            {"WJM", "F2.jpg"},
                                                                                            {"BZ", ""},
                                                                                            {"LRR", "admin"},
                                                                                            {"WJDX", ""},
                                                                                            {"RQ", "2024-05-06"}}));

    channel.answer = false;
    EXPECT_EQ(forms::StoreArchiveRow(channel, record, path).error, "连接失败!");
    EXPECT_EQ(forms::StoreArchiveRow(channel, record, m_dir.File("missing.vrx")).failure,
              forms::StoreFailure::FileUnreadable);
    // The first request and the refused one. The missing document was noticed before the channel
    // was asked, so it adds none.
    EXPECT_EQ(channel.requests.size(), 2u);
}

class StoreWarnings : public ArchiveStore {
protected:
    // Clears the statements of an earlier call, so m_extras holds only those of this record. level
    // is a copy that the rules may raise, and the result is what they made of it.
    int Apply(ArchiveRecord& record, int mask, int level = 0) {
        m_extras.statements.clear();
        forms::ApplyStoreWarnings(m_db, {mask, 2}, record, level, m_extras.statements);
        return level;
    }
    forms::RecordExtras m_extras;
};

TEST_F(StoreWarnings, TheSecondPetitionOfAYearMarksBothRecordsOrangeWhenItIsStored) {
    // All three rules are on, but the template of the record decides which one applies; here that
    // is the one for petitions.
    const int all = forms::kWarnPetitions | forms::kWarnAccountability | forms::kWarnSanction;
    ArchiveRecord first = Record("W1", templates::kPetitionsId);
    first.nf = "2023";
    // A first petition has no partner yet, so it stays unmarked and no statement is collected.
    EXPECT_EQ(Apply(first, all), 0);
    EXPECT_EQ(first.yjid, "0");
    EXPECT_TRUE(m_extras.statements.empty());
    ASSERT_TRUE(Store(first).Stored());

    ArchiveRecord second = Record("W2", templates::kPetitionsId);
    second.nf = "2023";
    // Changes the record in memory and collects the statement for W1, but writes nothing yet.
    const int level = Apply(second, all);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(second.yjid, "256");
    EXPECT_EQ(second.fs, "2");
    // The first record is marked by the second one's store, not before it.
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W1'"), (std::vector<std::string>{"0", "0", "1"}));
    // The level is handed back separately, so the caller has to put it into the record before
    // storing it.
    second.zt = std::to_string(level);
    // m_extras carries the statement that marks W1, so both records change in the same store.
    ASSERT_TRUE(Store(second, "document bytes", m_extras).Stored());
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W1'"), (std::vector<std::string>{"256", "2", "2"}));
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W2'"), (std::vector<std::string>{"256", "2", "2"}));

    // A year that is not four digits links nothing.
    ArchiveRecord undated = Record("W3", templates::kPetitionsId);
    // The year is taken from this date; nf is still 2024 here and does not help.
    undated.qsrq = "23-4-5";
    EXPECT_EQ(Apply(undated, all), 0);
    EXPECT_EQ(undated.yjid, "0");
}

TEST_F(StoreWarnings, ARefusedSecondPetitionLeavesTheFirstAsItWas) {
    ArchiveRecord first = Record("W1", templates::kPetitionsId);
    first.nf = "2023";
    ASSERT_TRUE(Store(first).Stored());
    // Refuses only W2, so W1 can still be changed by the statement that comes with the store.
    ASSERT_TRUE(m_db.Execute("create trigger refuse_ad02 before insert on ad02 when new.wid='W2' "
                             "begin select raise(abort, 'refused'); end"));
    ArchiveRecord second = Record("W2", templates::kPetitionsId);
    // nf is 2024 here and 2023 in the first record, and the two are still linked: both have a qsrq
    // in 2023.
    ASSERT_EQ(Apply(second, forms::kWarnPetitions), 2);
    ASSERT_EQ(m_extras.statements.size(), 1u);
    EXPECT_FALSE(Store(second, "document bytes", m_extras).Stored());
    // The mark on W1 belongs to the same transaction as the refused row and is undone with it.
    EXPECT_EQ(Row("select yjid,fs,zt from ad02 where wid='W1'"), (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_EQ(Value("select count(*) from ad02"), "1");
}

TEST_F(StoreWarnings, AccountabilityAndSanctionFollowTheirRules) {
    ArchiveRecord accountability = Record("W1", templates::kAccountabilityId);
    // No second record is needed for this rule: the first one already gives level 2.
    EXPECT_EQ(Apply(accountability, forms::kWarnAccountability), 2);
    EXPECT_EQ(accountability.yjid, "512");

    ArchiveRecord ruleOff = Record("W2", templates::kAccountabilityId);
    ruleOff.yjid = "0";
    ruleOff.fs = "0";
    // The rule for this template is the one missing from the mask, so the level of 1 passed in
    // comes back unchanged.
    EXPECT_EQ(Apply(ruleOff, forms::kWarnPetitions | forms::kWarnSanction, 1), 1);
    EXPECT_EQ(ruleOff.yjid, "0");
    EXPECT_EQ(ruleOff.fs, "0");

    ArchiveRecord sanction = Record("W3", templates::kPenaltyRecordId);
    EXPECT_EQ(Apply(sanction, forms::kWarnSanction), 3);
    // Each rule leaves its own bit in yjid: 256 for petitions, 512 for accountability and 65536
    // for a sanction, so the value shows which rule applied.
    EXPECT_EQ(sanction.yjid, "65536");
}

} // namespace
