/*
 * Exercises CTextCoder with its two codecs, Base64 and the packed one, in both directions. A coder
 * takes the whole input in its constructor, and the tests then read the output as one text or in
 * pieces of a chosen width. The last Base64 character comes from the constructor's argument or,
 * without one, from a setting shared by the whole program, so the test that changes that setting
 * puts it back. Lenient decoding and unknown codec numbers are pinned down as well.
 */
#include "common/codec/CBase64Codec.h"
#include "common/codec/CTextCoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The end character is passed explicitly, so results from this helper do not depend on the
// program-wide alphabet.
std::string Encode64(std::string_view bytes, char end = '/') {
    return CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, bytes, end).GetString();
}

std::string Decode64(std::string_view text, char end = '/') {
    return CTextCoder(CTextCoder::kDecode, CTextCoder::kBase64Codec, text, end).GetString();
}

struct Base64Row {
    const char* name;
    std::string bytes;
    std::string text;
};

class Base64KnownAnswer : public testing::TestWithParam<Base64Row> {};

TEST_P(Base64KnownAnswer, EncodesAndDecodes) {
    const Base64Row& row = GetParam();
    EXPECT_EQ(Encode64(row.bytes), row.text);
    EXPECT_EQ(Decode64(row.text), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Base64KnownAnswer,
                         testing::Values(Base64Row{"Empty", "", ""}, Base64Row{"OneByte", "f", "Zg=="},
                                         Base64Row{"TwoBytes", "fo", "Zm8="}, Base64Row{"ThreeBytes", "foo", "Zm9v"},
                                         Base64Row{"FourBytes", "foob", "Zm9vYg=="},
                                         Base64Row{"LastAlphabetCharacters", std::string("\xFB\xFF", 2), "+/8="},
                                         Base64Row{"ZeroBytes", std::string(3, '\0'), "AAAA"}),
                         [](const auto& info) { return info.param.name; });

// The bytes FB FF FF split into the six-bit values 62, 63, 63, 63. Value 62 stays "+" in both
// alphabets, and the three 63s show which end character is in use.
TEST(Base64Codec, AlphabetEndIsChosenPerJobOrProgram) {
    const std::string bytes("\xFB\xFF\xFF", 3);
    EXPECT_EQ(Encode64(bytes, '/'), "+///");
    EXPECT_EQ(Encode64(bytes, '_'), "+___");
    EXPECT_EQ(Decode64("+___", '_'), bytes);
    // Read by the other build without mapping, every "_" counts as 0.
    EXPECT_EQ(Decode64("+___", '/'), std::string("\xF8\0\0", 3));

    // The checks below rely on starting from "/", and a refused "-" must leave that setting
    // usable.
    ASSERT_EQ(CBase64Codec::ProgramAlphabetEnd(), '/');
    EXPECT_FALSE(CBase64Codec::SetProgramAlphabetEnd('-'));
    ASSERT_TRUE(CBase64Codec::SetProgramAlphabetEnd('_'));
    EXPECT_EQ(CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, bytes).GetString(), "+___");
    // The setting outlives this test, so it goes back to "/" for whatever else runs in the same
    // process.
    ASSERT_TRUE(CBase64Codec::SetProgramAlphabetEnd('/'));
    EXPECT_EQ(CTextCoder(CTextCoder::kEncode, CTextCoder::kBase64Codec, bytes).GetString(), "+///");
}

TEST(Base64Codec, DecodingIsLenientAsCallersExpect) {
    // A trailing partial group is dropped, but an "=" there still shortens the output.
    EXPECT_EQ(Decode64("Zm9vY"), "foo");
    // "Zm9v" gives the three bytes of "foo"; the lone "=" after it forms no group but still takes
    // one byte off, leaving "fo".
    EXPECT_EQ(Decode64("Zm9v="), "fo");
    // Only "=": nothing, and the count never runs before the start.
    EXPECT_EQ(Decode64("="), "");
    EXPECT_EQ(Decode64("===="), "");
    // Eight of the nine signs form two whole groups worth six bytes, fewer than the signs there
    // are to subtract, and the result must still stop at empty.
    EXPECT_EQ(Decode64("========="), "");
    // Characters outside the alphabet count as 0.
    EXPECT_EQ(Decode64("A*A*"), std::string(3, '\0'));
}

// The fixed seed repeats the same bytes in each run, and lengths 0 to 20 cover all three
// remainders of a division by three.
TEST(PackedCodec, RoundTripsEveryLengthWithOddSevenBitCharacters) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 20; ++length) {
        std::string bytes(length, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        CTextCoder encoded(CTextCoder::kEncode, CTextCoder::kPackedCodec, bytes);
        const std::string text = encoded.GetString();
        // Whole groups of three bytes take four characters; a remainder takes one character per
        // byte plus one for the shared low bits. For 5 bytes that is 4 + 2 + 1 = 7.
        EXPECT_EQ(text.size(), length / 3 * 4 + length % 3 + (length % 3 != 0 ? 1 : 0)) << length;
        for (unsigned char c : text) {
            EXPECT_TRUE(c % 2 == 1 && c < 0x80) << length;
        }
        EXPECT_EQ(CTextCoder(CTextCoder::kDecode, CTextCoder::kPackedCodec, text).GetString(), bytes) << length;
    }
}

// The low two bits are 3, 0 and 3, packed as binary 110011 = 51, and 51 * 2 + 1 = 103 = 0x67. The
// input's length is given explicitly because its zero byte would otherwise end it.
TEST(PackedCodec, KnownAnswer) {
    // 0xFF 0x00 0x03: high bits 63, 0, 0, then the low bits 0x33; each value v written as v * 2 + 1.
    const std::string text = CTextCoder(CTextCoder::kEncode, CTextCoder::kPackedCodec, "\xFF\x00\x03", 3).GetString();
    EXPECT_EQ(text, std::string("\x7F\x01\x01\x67", 4));
}

TEST(TextCoder, UnknownDirectionOrKindGivesNoOutput) {
    for (auto [direction, kind] : {std::pair{2, 1}, std::pair{0, 2}, std::pair{-1, 0}}) {
        CTextCoder coder(direction, kind, "abc");
        EXPECT_EQ(coder.GetData(), nullptr);
        EXPECT_EQ(coder.GetLength(), 0u);
        // Callers that print the text get an empty string here, although GetData gives null.
        EXPECT_STREQ(coder.GetText(), "");
        EXPECT_EQ(coder.FirstPiece(2), nullptr);
    }
}

TEST(TextCoder, PiecesCoverTheOutputAndRestoreIt) {
    CTextCoder coder(CTextCoder::kEncode, CTextCoder::kBase64Codec, std::string_view("0123456789"),
                     '/'); // 16 characters
    // Copied before the walk, so the later comparisons do not depend on the coder's own buffer.
    const std::string whole = coder.GetText();
    for (std::size_t width : {1u, 3u, 5u, 16u, 40u}) {
        std::string joined;
        std::size_t count = 0;
        for (const char* piece = coder.FirstPiece(width); piece != nullptr; piece = coder.NextPiece()) {
            // The piece is measured up to its terminating zero, so the coder has to end it at the
            // width and not let the rest of the output show through.
            EXPECT_LE(std::string(piece).size(), width);
            joined += piece;
            ++count;
        }
        // The count is rounded up: 16 characters at width 5 give (16 + 4) / 5 = 4 pieces, the last
        // holding one character.
        EXPECT_EQ(count, (whole.size() + width - 1) / width) << width;
        EXPECT_EQ(joined, whole) << width;
        // Asking again after the end must still give null, and the full text must be readable once
        // the walk is over.
        EXPECT_EQ(coder.NextPiece(), nullptr);
        EXPECT_EQ(std::string(coder.GetText()), whole) << width;
    }
    // A width of zero could make no progress, so it gives no piece at all.
    EXPECT_EQ(coder.FirstPiece(0), nullptr);
}

} // namespace
