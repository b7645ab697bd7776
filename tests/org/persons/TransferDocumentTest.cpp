/*
 * Pins down the byte layout of an archive string and its way through a compound file. The first
 * test checks the length prefix around the points where it grows, then reads the text back
 * directly and from the stream named kStreamName. The second makes whole documents from an id and
 * from Chinese text, and then offers bytes that the reader has to refuse.
 */
#include "org/persons/TransferDocument.h"
#include "platform/ole/CompoundFile.h"

#include <gtest/gtest.h>

TEST(TransferDocument, ArchiveStringLengthsOfOneThreeAndSevenBytes) {
    struct Case {
        std::size_t length;
        transfer::Bytes head;
    };
    // Up to 254 the length is one byte; from 255 on, 0xFF announces two little-endian bytes, and
    // from 65534 on, 0xFF 0xFF 0xFF announces four. 70000 is 0x00011170, hence 70 11 01 00. The
    // two-byte form stops at 65533 because FF FF FE is how wide text starts.
    const Case cases[] = {
        {0, {0x00}},
        {36, {0x24}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'a');
        const transfer::Bytes bytes = transfer::ArchiveString(text);
        // Has to stop the test on a mismatch: the next check steps head.size() bytes into the
        // result.
        ASSERT_EQ(bytes.size(), c.head.size() + c.length) << c.length;
        EXPECT_EQ(transfer::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head)
            << c.length;
        EXPECT_EQ(transfer::ReadArchiveString(bytes), text) << c.length;
        // Through the compound file and back.
        const auto document = ole::MakeCompoundFile({{transfer::kStreamName, bytes}});
        ASSERT_TRUE(document);
        EXPECT_EQ(transfer::ReadTransferDocument(*document), text) << c.length;
        // With one text byte gone, the prefix promises more than is left.
        if (c.length > 0) {
            transfer::Bytes truncated(bytes.begin(), bytes.end() - 1);
            EXPECT_FALSE(transfer::ReadArchiveString(truncated)) << c.length;
        }
    }
}

TEST(TransferDocument, IdRoundTripAndForeignBytes) {
    const std::string id = "0A1B2C3D-0000-1111-2222-333344445555";
    const auto document = transfer::MakeTransferDocument(id);
    ASSERT_TRUE(document);
    EXPECT_EQ(transfer::ReadTransferDocument(*document), id);
    EXPECT_EQ(transfer::ReadTransferDocument(*transfer::MakeTransferDocument("单位")), "单位"); // GBK inside

    const transfer::Bytes foreign[] = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        transfer::Bytes(document->begin(), document->begin() + 600),
        *ole::MakeCompoundFile({{"Other", transfer::ArchiveString(id)}}),
        *ole::MakeCompoundFile({{transfer::kStreamName, {0xFF, 0xFE, 0xFF, 2, 'a', 0}}}), // wide text
        *ole::MakeCompoundFile({{transfer::kStreamName, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}}),
        *ole::MakeCompoundFile({{transfer::kStreamName, {1, 0x81}}}), // a GBK lead byte alone
    };
    for (const auto& bytes : foreign) {
        EXPECT_FALSE(transfer::ReadTransferDocument(bytes));
    }
    EXPECT_FALSE(transfer::MakeTransferDocument("\xF0\x9F\x98\x80")); // no GBK form
}
