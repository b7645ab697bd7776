#include "ArchiveDatabase.h"

#include "archive/store/BlobStore.h"
#include "forms/store/ArchiveStore.h"

namespace {

using archive::ReadImageBlob;
using archive::ReadImageBytes;

class BlobStore : public archivetest::ArchiveDatabase {};

// The two reads of a stored file: as text, and as the bytes the database handed over.
std::optional<std::string> BytesRead(CDataAccess& db, const std::string& id) {
    const auto bytes = ReadImageBytes(db, id);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// The record store writes a page picture with its record; the blob store reads it back by id, whole.
TEST_F(BlobStore, AStoredFileIsReadBackWhole) {
    std::string bytes(10u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    forms::ArchiveRecord record;
    record.rid = "R1";
    record.wid = "W1";
    forms::RecordExtras extras;
    extras.files = {{"P1", "F'1", "页.jpg", "备注", "admin", "10", "2024-03-01", WriteFile("big.jpg", bytes), nullptr}};
    const forms::StoreOutcome outcome = forms::StoreArchiveRow(m_db, record, WriteFile("doc.vrx", "doc"), extras);
    ASSERT_TRUE(outcome.Stored()) << outcome.error;
    EXPECT_EQ(Column("select rid||wid||pid||wjm||bz||lrr||wjdx||rq from ad03 where id='F''1'"),
              (std::vector<std::string>{"R1W1P1页.jpg备注admin102024-03-01"}));
    for (const auto& back : {ReadImageBlob(m_db, "F'1"), BytesRead(m_db, "F'1")}) {
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == bytes);
    }
}

TEST_F(BlobStore, AnUnknownIdGivesNothingAndAnEmptyBlobAnEmptyBuffer) {
    EXPECT_FALSE(ReadImageBlob(m_db, "none"));
    EXPECT_FALSE(ReadImageBytes(m_db, "none"));
    ASSERT_TRUE(m_db.Execute("insert into ad03 (id) values ('E1')"));
    for (const auto& empty : {ReadImageBlob(m_db, "E1"), BytesRead(m_db, "E1")}) {
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->empty());
    }
}

} // namespace
