/*
 * Builds compound files in memory with MakeCompoundFile and reads their streams back with
 * ReadStream, without touching the disk. Besides the round trip, it checks that bad stream names
 * yield no file and that cut or altered bytes do not give back the original content.
 */
#include "platform/ole/CompoundFile.h"

#include <gtest/gtest.h>

namespace {

ole::Bytes BytesOf(const std::string& text) {
    return ole::Bytes(text.begin(), text.end());
}

} // namespace

TEST(CompoundFile, StreamsReadBackAsWritten) {
    // 70000 bytes lies above the format's usual 4096-byte cutoff for small streams and "$ABC"
    // below it, so both ways of storing a stream are read back.
    ole::Bytes large(70000);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 7);
    }
    const auto file = ole::MakeCompoundFile({{"Property", BytesOf("$ABC")}, {"Big", large}, {"Empty", {}}});
    ASSERT_TRUE(file);
    // The compound-file signature.
    ASSERT_GE(file->size(), 512u);
    EXPECT_EQ(ole::Bytes(file->begin(), file->begin() + 8),
              (ole::Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}));
    EXPECT_EQ(ole::ReadStream(*file, "Property"), BytesOf("$ABC"));
    EXPECT_EQ(ole::ReadStream(*file, "Big"), large);
    EXPECT_EQ(ole::ReadStream(*file, "Empty"), ole::Bytes());
    // An absent stream gives no value, unlike the empty one above, which gives a value of zero
    // bytes.
    EXPECT_FALSE(ole::ReadStream(*file, "Missing"));
}

TEST(CompoundFile, BadNamesAreRefused) {
    EXPECT_FALSE(ole::MakeCompoundFile({{"", BytesOf("x")}}));
    // One character more than the 31 the format allows.
    EXPECT_FALSE(ole::MakeCompoundFile({{std::string(32, 'n'), BytesOf("x")}}));
}

TEST(CompoundFile, DamagedFilesGiveNothing) {
    const auto file = ole::MakeCompoundFile({{"Property", BytesOf("0123456789")}});
    ASSERT_TRUE(file);
    EXPECT_FALSE(ole::ReadStream({}, "Property"));
    EXPECT_FALSE(ole::ReadStream(BytesOf("not a compound file at all"), "Property"));
    for (std::size_t cut : {std::size_t{8}, std::size_t{100}, std::size_t{511}, file->size() / 2}) {
        const ole::Bytes truncated(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(cut));
        // Passes for no value as well as for different bytes; only the original content fails.
        EXPECT_NE(ole::ReadStream(truncated, "Property"), BytesOf("0123456789")) << cut;
    }
    ole::Bytes scrambled = *file;
    for (std::size_t i = 0x30; i < 0x50; ++i) {
        scrambled[i] ^= 0xFF; // sector tables of the header
    }
    EXPECT_NE(ole::ReadStream(scrambled, "Property"), BytesOf("0123456789"));
}
