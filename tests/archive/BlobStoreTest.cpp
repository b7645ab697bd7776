#include "ArchiveDatabase.h"

#include "archive/store/BlobStore.h"
#include "common/db/RequestFields.h"

#include <sys/stat.h>

namespace {

using archive::AttachmentRow;
using archive::ReadImageBlob;
using archive::StoreAttachmentFile;

constexpr std::size_t kCap = 64u << 20;

class BlobStore : public archivetest::ArchiveDatabase {
protected:
    AttachmentRow Row(const std::string& id, const std::string& path) {
        return {"R1", "W1", "P1", id, "页.jpg", "备注", "admin", "10", "2024-03-01", path};
    }
    std::string m_error;
};

TEST_F(BlobStore, AStoredFileIsReadBackWhole) {
    std::string bytes(10u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    ASSERT_TRUE(StoreAttachmentFile(m_db, Row("F'1", WriteFile("big.jpg", bytes)), kCap, m_error)) << m_error;
    EXPECT_EQ(Column("select rid||wid||pid||wjm||bz||lrr||wjdx||rq from ad03 where id='F''1'"),
              (std::vector<std::string>{"R1W1P1页.jpg备注admin102024-03-01"}));
    const auto back = ReadImageBlob(m_db, "F'1");
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == bytes);
}

TEST_F(BlobStore, AnUnknownIdGivesNothingAndAnEmptyBlobAnEmptyBuffer) {
    EXPECT_FALSE(ReadImageBlob(m_db, "none"));
    ASSERT_TRUE(m_db.Execute("insert into ad03 (id) values ('E1')"));
    const auto empty = ReadImageBlob(m_db, "E1");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// An attachment row without a date (a file attached before dates were kept) is stored with no date.
TEST_F(BlobStore, AnAttachmentWithoutDateIsStoredWithNoDate) {
    AttachmentRow row = Row("F1", WriteFile("a.pdf", "bytes"));
    row.strRq.clear();
    ASSERT_TRUE(StoreAttachmentFile(m_db, row, kCap, m_error)) << m_error;
    EXPECT_EQ(Value("select count(*) from ad03 where id='F1' and rq is null"), "1");
    EXPECT_EQ(ReadImageBlob(m_db, "F1"), std::optional<std::string>("bytes"));
}

// Nothing is written for a file that cannot be stored whole; the caller keeps its pending path.
TEST_F(BlobStore, AFileThatCannotBeStoredAddsNoRow) {
    const std::string unreadable = WriteFile("locked.jpg", "x");
    ::chmod(unreadable.c_str(), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"missing", m_dir.File("missing.jpg")},
        {"empty", WriteFile("empty.jpg", "")},
        {"unreadable", ::geteuid() == 0 ? m_dir.File("missing2.jpg") : unreadable},
    };
    for (const auto& [name, path] : cases) {
        EXPECT_FALSE(StoreAttachmentFile(m_db, Row("F1", path), kCap, m_error)) << name;
        EXPECT_NE(m_error, "") << name;
    }
    EXPECT_FALSE(StoreAttachmentFile(m_db, Row("F1", WriteFile("big.jpg", "12345")), 4, m_error));
    // A row the database refuses.
    ASSERT_TRUE(m_db.Execute("create trigger refuse before insert on ad03 begin select raise(abort, 'refused'); end"));
    EXPECT_FALSE(StoreAttachmentFile(m_db, Row("F1", WriteFile("ok.jpg", "bytes")), kCap, m_error));
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
}

// The data channel of network mode: what it is asked to send.
class RecordingChannel : public CDataAccess {
public:
    bool WriteBlob(std::string request, const std::vector<std::uint8_t>* bytes) override {
        requests.push_back(request);
        sent = bytes != nullptr ? std::string(bytes->begin(), bytes->end()) : std::string();
        return true;
    }
    std::vector<std::string> requests;
    std::string sent;
};

TEST(BlobStoreChannel, OneEscapedRequestCarriesTheRowAndTheFile) {
    adotest::TempDir dir;
    const std::string path = dir.File("a|b#c.jpg");
    std::ofstream(path, std::ios::binary) << "picture";
    RecordingChannel channel;
    std::string error;
    const AttachmentRow row{"R1", "W1", "P1", "F1", "a|b#c%.jpg", "", "admin", "", "2024-03-01", path};
    ASSERT_TRUE(StoreAttachmentFile(channel, row, kCap, error));
    ASSERT_EQ(channel.requests.size(), 1u);
    EXPECT_EQ(channel.sent, "picture");
    const auto request = ParseBlobRequest(channel.requests[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->strPreStatement, "delete from ad03 where 1=0");
    EXPECT_EQ(request->strRowQuery, "select * from ad03 where 1=0");
    EXPECT_EQ(request->strBlobColumn, "SJ");
    ASSERT_EQ(request->arrValues.size(), 9u);
    EXPECT_EQ(request->arrValues[4], (std::pair<std::string, std::string>{"WJM", "a|b#c%.jpg"}));
    EXPECT_NE(channel.requests[0].find("a%7Cb%23c%25.jpg"), std::string::npos);

    EXPECT_FALSE(
        StoreAttachmentFile(channel, {"R1", "W1", "P1", "F2", "x", "", "", "", "", dir.File("none")}, kCap, error));
    EXPECT_EQ(channel.requests.size(), 1u);

    // No date: the request leaves the date column out, so the service stores no value there rather than
    // refusing an empty text for a date.
    ASSERT_TRUE(StoreAttachmentFile(channel, {"R1", "W1", "P1", "F3", "x", "", "", "", "", path}, kCap, error));
    ASSERT_EQ(channel.requests.size(), 2u);
    const auto undated = ParseBlobRequest(channel.requests[1]);
    ASSERT_TRUE(undated);
    for (const auto& [column, value] : undated->arrValues) {
        EXPECT_NE(column, "RQ");
    }
    EXPECT_EQ(undated->arrValues.size(), 8u);
}

} // namespace
