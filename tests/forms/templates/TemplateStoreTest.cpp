/*
 * Checks StoreTemplateFile, which writes one template row to AT01, first on a local database and
 * then over a remote data channel. The local tests seed a row with OldRow, run the store and read
 * the table back through the base fixture's Value, Row and Blob, so they judge what was kept and
 * not which statements ran. The remote test passes a RecordingChannel instead and compares the
 * exact request and statement text. On both routes the result is a bool plus an error text, and a
 * store that fails must leave the earlier row in place.
 */
#include "TemplateDatabase.h"

#include "common/checksum/CCrc32.h"
#include "forms/templates/TemplateStore.h"

#include <gtest/gtest.h>

namespace {

using forms::StoreTemplateFile;
using templatetest::TemplateDatabase;

class TemplateStore : public TemplateDatabase {
protected:
    // The seeded xh 9, qx 1 and tcrc 'OLD' differ from what the tests store, so a kept row can be
    // told from a rewritten one. The arguments are pasted into the SQL unescaped, so they must
    // hold no quotes.
    void OldRow(const std::string& tid, const std::string& tmc) {
        ASSERT_TRUE(
            m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (9,'" + tid + "','" + tmc + "',1,0,'OLD')"));
    }
    std::string m_error;
};

TEST_F(TemplateStore, WithoutAFileARowIsAddedBesideTheOldOne) {
    OldRow("T1", "旧");
    // After the database come the kind (lx), the file path, xh, tid and tmc. The empty path means
    // there is no file, and then the rows already stored under the id are not deleted.
    ASSERT_TRUE(StoreTemplateFile(m_db, 3, "", 7, "T1", "新格式", m_error)) << m_error;
    EXPECT_EQ(Value("select count(*) from at01 where tid='T1'"), "2");
    EXPECT_EQ(Row("select xh,tmc,qx,lx,tcrc from at01 where tid='T1' and tmc='新格式'"),
              (std::vector<std::string>{"7", "新格式", "0", "3", ""}));
}

TEST_F(TemplateStore, AFormTemplateFileReplacesTheRowOfItsId) {
    OldRow("T1", "旧");
    OldRow("T2", "别的");
    // The explicit length keeps the zero byte inside the string: 4 + 1 + 8 = 13. Built from the
    // literal alone it would end at "form", and the blob check could not show that binary data
    // survives.
    const std::string bytes("form\0document", 13);
    const std::string path = WriteFile("a.tmp", bytes);
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 4, "T1", "领导干部廉政承诺书", m_error)) << m_error;
    EXPECT_EQ(Value("select count(*) from at01 where tid='T1'"), "1");
    EXPECT_EQ(Row("select xh,tmc,qx,lx,tcrc from at01 where tid='T1'"),
              (std::vector<std::string>{"4", "领导干部廉政承诺书", "0", "0", GetFileCrc32String(path)}));
    EXPECT_EQ(Blob("T1"), bytes);
    // The delete must match the id, so the row of T2 stays.
    EXPECT_EQ(Value("select tmc from at01 where tid='T2'"), "别的");
}

TEST_F(TemplateStore, AnotherKindKeepsOnlyTheFilesCrc) {
    OldRow("T1", "旧");
    const std::string path = WriteFile("a.doc", "word document");
    ASSERT_TRUE(StoreTemplateFile(m_db, 3, path, 1, "T1", "表", m_error)) << m_error;
    EXPECT_EQ(Value("select count(*) from at01 where tid='T1'"), "1");
    EXPECT_EQ(Value("select tcrc from at01 where tid='T1'"), GetFileCrc32String(path));
    // Kind 3 replaces the row and records the checksum as kind 0 does, but the bytes themselves do
    // not go into the row.
    EXPECT_EQ(Blob("T1"), "<null>");
}

TEST_F(TemplateStore, QuotesInIdsAndNamesAreStoredAsTheyAre) {
    const std::string path = WriteFile("q.tmp", "x");
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 0, "T'1", "a'b", m_error)) << m_error;
    // The second store has to find and delete the row of the first, so the quote must be handled
    // in the delete as well as in the insert.
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 0, "T'1", "a'b", m_error)) << m_error;
    EXPECT_EQ(Value("select count(*) from at01 where tid='T''1'"), "1");
    // Without a path the row is written by the other route, which needs its own quoting.
    ASSERT_TRUE(StoreTemplateFile(m_db, 1, "", 0, "T'2", "c'd", m_error)) << m_error;
    EXPECT_EQ(Value("select tmc from at01 where tid='T''2'"), "c'd");
}

// A store that cannot complete reports it and leaves the template's old row.
TEST_F(TemplateStore, AFailedStoreLeavesTheOldRow) {
    OldRow("T1", "旧");
    // The file was never written, so reading it fails before the table is touched, and the message
    // has to name it.
    EXPECT_FALSE(StoreTemplateFile(m_db, 0, m_dir.File("missing.tmp"), 0, "T1", "新", m_error));
    EXPECT_NE(m_error.find("missing.tmp"), std::string::npos);
    // An empty file counts as a failure too; the check below covers both attempts.
    EXPECT_FALSE(StoreTemplateFile(m_db, 0, WriteFile("empty.tmp", ""), 0, "T1", "新", m_error));
    EXPECT_EQ(Value("select tmc from at01 where tid='T1'"), "旧");

    // A table that lacks a column fails while the new row is written, after the old one was deleted.
    ASSERT_TRUE(m_db.Execute("drop table at01"));
    ASSERT_TRUE(
        m_db.Execute("create table AT01 (XH int, TID varchar(40), TMC varchar(100), SJ image, QX int, LX int)"));
    ASSERT_TRUE(m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx) values (9,'T1','旧',1,0)"));
    EXPECT_FALSE(StoreTemplateFile(m_db, 0, WriteFile("b.tmp", "bytes"), 0, "T1", "新", m_error));
    EXPECT_NE(m_error, "");
    // The name and the qx of 1 are the seeded ones, so the deleted row came back through a
    // rollback.
    EXPECT_EQ(Row("select tmc,qx from at01 where tid='T1'"), (std::vector<std::string>{"旧", "1"}));
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_TRUE(m_db.Execute("insert into at01 (tid) values ('T3')"));
    EXPECT_EQ(Value("select count(*) from at01"), "2");
}

// Several templates stored as one unit: the caller's transaction decides what stays.
TEST_F(TemplateStore, InsideTheCallersTransactionTheCallerCommitsOrRollsBack) {
    OldRow("T1", "旧");
    const std::string path = WriteFile("a.tmp", "bytes");
    ASSERT_TRUE(m_db.m_pConnection->BeginTrans());
    // With a transaction already open the store must neither commit nor roll back by itself;
    // otherwise the rollback below could not undo both templates.
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 0, "T1", "新", m_error)) << m_error;
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 1, "T2", "另一个", m_error)) << m_error;
    EXPECT_TRUE(m_db.m_pConnection->InTransaction());
    ASSERT_TRUE(m_db.m_pConnection->RollbackTrans());
    EXPECT_EQ(Value("select tmc from at01 where tid='T1'"), "旧");
    EXPECT_EQ(Value("select count(*) from at01"), "1");

    ASSERT_TRUE(m_db.m_pConnection->BeginTrans());
    ASSERT_TRUE(StoreTemplateFile(m_db, 0, path, 0, "T1", "新", m_error)) << m_error;
    ASSERT_TRUE(m_db.m_pConnection->CommitTrans());
    EXPECT_EQ(Value("select tmc from at01 where tid='T1'"), "新");
}

// The data channel: records the blob request instead of sending it.
class RecordingChannel : public CDataAccess {
protected:
    [[nodiscard]] bool DoWriteBlob(std::string request, const std::vector<std::uint8_t>* bytes) override {
        requests.push_back(request);
        data = bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
        return answer;
    }
    [[nodiscard]] bool DoExecute(std::string sql) override {
        statements.push_back(sql);
        return true;
    }

public:
    bool IsRemote() const override { return true; }
    std::vector<std::string> requests;
    std::vector<std::string> statements;
    std::string data;
    bool answer = true;
};

TEST(TemplateStoreInNetworkMode, OneBlobRequestCarriesTheRowAndTheFile) {
    adotest::TempDir dir;
    const std::string path = dir.File("t.tmp");
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the store reads them.
    std::ofstream(path, std::ios::binary) << "template bytes";
    RecordingChannel channel;
    std::string error;
    ASSERT_TRUE(StoreTemplateFile(channel, 2, path, 5, "TMP-1", "名|称#1", error)) << error;
    ASSERT_EQ(channel.requests.size(), 1u);
    // Three parts are joined by '#': the delete, a select that yields no rows, and name|value
    // pairs. The separators inside the name are therefore escaped, '|' as %7C and '#' as %23. SJ
    // comes last without a value, because the bytes travel beside the text.
    EXPECT_EQ(channel.requests[0], "delete from at01 where tid='TMP-1'#select * from at01 where 1=0#XH|5|TID|TMP-1|TMC|"
                                   "名%7C称%231|QX|0|LX|2|TCRC|" +
                                       GetFileCrc32String(path) + "|SJ");
    EXPECT_EQ(channel.data, "template bytes");

    channel.answer = false;
    channel.m_strError = "错误原因:断开";
    EXPECT_FALSE(StoreTemplateFile(channel, 0, path, 5, "TMP-1", "名称", error));
    EXPECT_EQ(error, "错误原因:断开");
    // An unreadable file sends nothing.
    EXPECT_FALSE(StoreTemplateFile(channel, 0, dir.File("none.tmp"), 5, "TMP-1", "名称", error));
    // The two requests are the stored one and the refused one.
    EXPECT_EQ(channel.requests.size(), 2u);
    // Without a file the row is inserted by a statement.
    ASSERT_TRUE(StoreTemplateFile(channel, 1, "", 2, "G-1", "扫描", error));
    ASSERT_EQ(channel.statements.size(), 1u);
    EXPECT_EQ(channel.statements[0], "insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (2,'G-1','扫描',0,1,'')");
}

} // namespace
