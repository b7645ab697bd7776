/*
 * Pins the helpers around the DES text cipher from the bottom up: the digit code that writes bytes
 * as printable characters, bounded formatting, text conversion, the block cipher, and DesProcess,
 * which handles padding and key length. The block cipher has two forms. The published one is
 * compared with OpenSSL to prove the tables, while the library form, which is the default, is held
 * to a frozen value. The last test takes whole texts through encryption and back.
 */
#include "common/crypto/CFuncCrypt.h"
#include "common/crypto/DesBlockCipher.h"
#include "common/crypto/HexText.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DigitCode, WritesAndReadsEachRangeOfBytes) {
    // One byte for each range: below 100 it is two digits, "*" adds 100 and "#" adds 200. So 5,
    // 123 and 250 become "05", "*23" and "#50", eight characters together.
    const std::uint8_t bytes[] = {5, 123, 250};
    char codes[32];
    EXPECT_EQ(CFuncCrypt::BitsToCodes(bytes, 24, codes, sizeof codes), 8);
    EXPECT_STREQ(codes, "05*23#50");
    std::uint8_t back[8] = {};
    EXPECT_EQ(CFuncCrypt::CodesToBytes(codes, back, sizeof back), 3);
    EXPECT_EQ(Bytes(back, back + 3), Bytes(bytes, bytes + 3));

    const struct {
        std::uint8_t byte;
        const char* code;
    } rows[] = {{0, "00"}, {99, "99"}, {100, "*00"}, {199, "*99"}, {200, "#00"}, {255, "#55"}};
    for (const auto& row : rows) {
        char code[4];
        EXPECT_EQ(CFuncCrypt::ByteToCode(row.byte, code, sizeof code), static_cast<int>(std::strlen(row.code)));
        EXPECT_STREQ(code, row.code);
    }
}

TEST(DigitCode, RemainingBitsAndBoundsAreKept) {
    const std::uint8_t bytes[] = {0xFF, 0xFF};
    char codes[16];
    EXPECT_EQ(CFuncCrypt::BitsToCodes(bytes, 12, codes, sizeof codes), 5);
    EXPECT_STREQ(codes, "#5515"); // the second byte masked to its low four bits
    // Only whole codes that fit: "#55" and "15" need six characters with the terminator.
    EXPECT_EQ(CFuncCrypt::BitsToCodes(bytes, 16, codes, 6), 3);
    EXPECT_STREQ(codes, "#55");

    std::uint8_t back[2] = {};
    // The output has room for two bytes, so the third group is left unread. A missing text gives
    // -1, which keeps it apart from the 0 of a text without a whole code.
    EXPECT_EQ(CFuncCrypt::CodesToBytes("01*02#03", back, 2), 2);
    EXPECT_EQ(CFuncCrypt::CodesToBytes(nullptr, back, 2), -1);
    EXPECT_EQ(CFuncCrypt::CodesToBytes("01x2", back, 2), 1); // reading stops at a group that is no code
    EXPECT_EQ(CFuncCrypt::CodesToBytes("#99", back, 2), 0);  // 299 is no byte
    EXPECT_EQ(CFuncCrypt::CodesToBytes("0", back, 2), 0);
}

TEST(FuncCrypt, LowBitsMask) {
    EXPECT_EQ(CFuncCrypt::LowBitsMask(0, false), 0u);
    EXPECT_EQ(CFuncCrypt::LowBitsMask(3, false), 7u);
    EXPECT_EQ(CFuncCrypt::LowBitsMask(3, true), ~7u);
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width cannot come from the
    // usual shift and is checked separately.
    EXPECT_EQ(CFuncCrypt::LowBitsMask(32, false), 0xFFFFFFFFu);
}

TEST(FuncCrypt, FormatBoundedNeverOverruns) {
    char buffer[8] = "xxxxxxx";
    // With size zero not even a terminator may be written, which the row of x would reveal.
    EXPECT_EQ(CFuncCrypt::FormatBounded(buffer, 0, "%s", "hello"), 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
    // The result is the number of characters stored, not the number wanted: snprintf would answer
    // 5 here.
    EXPECT_EQ(CFuncCrypt::FormatBounded(buffer, 3, "%s", "hello"), 2);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(CFuncCrypt::FormatBounded(buffer, sizeof buffer, "%d-%d", 12, 34), 5);
    EXPECT_STREQ(buffer, "12-34");

    wchar_t wide[4];
    EXPECT_EQ(CFuncCrypt::FormatBoundedW(wide, 0, L"%d", 5), 0);
    // vswprintf gives a negative value when the text does not fit; this function must still give
    // the three characters kept.
    EXPECT_EQ(CFuncCrypt::FormatBoundedW(wide, 4, L"%d", 123456), 3);
    EXPECT_EQ(std::wstring(wide), L"123");
}

TEST(FuncCrypt, MakeTextAndReverseBytes) {
    const char16_t wide[] = u"廉政档案";
    EXPECT_EQ(CFuncCrypt::MakeText(wide, true, -1), "廉政档案");
    // The length counts UTF-16 units; a negative one means up to the terminator.
    EXPECT_EQ(CFuncCrypt::MakeText(wide, true, 2), "廉政");
    const char16_t emoji[] = u"a\U0001F600";
    EXPECT_EQ(CFuncCrypt::MakeText(emoji, true, -1), "a\U0001F600");
    // A high surrogate without its partner makes the whole text invalid, so even the "a" before it
    // is dropped.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(CFuncCrypt::MakeText(lone, true, -1), "");
    // An explicit length reaches past the embedded zero, which a search for the terminator would
    // not.
    EXPECT_EQ(CFuncCrypt::MakeText("abc\0def", false, 7), std::string("abc\0def", 7));
    EXPECT_EQ(CFuncCrypt::MakeText("abc", false, 0), "");
    EXPECT_EQ(CFuncCrypt::MakeText("abc", false, -3), "abc");
    EXPECT_EQ(CFuncCrypt::MakeText(nullptr, false, 3), "");

    char bytes[] = "abcd";
    CFuncCrypt::ReverseBytes(bytes, 4);
    EXPECT_STREQ(bytes, "dcba");
}

// The published form checks the tables against OpenSSL's DES on random keys and blocks.
TEST(DesBlockCipher, PublishedFormAgreesWithOpenSsl) {
    {
        const Bytes key = HexToBytes("133457799BBCDFF1", 8);
        Bytes block = HexToBytes("0123456789ABCDEF", 8);
        crypto::DesBlockCipher(key.data(), crypto::DesBlockCipher::Form::Published).EncryptBlock(block.data());
        EXPECT_EQ(BytesToHex(block.data(), 8), "85E813540F0AB405");
    }
    // The fixed seed gives the same keys and blocks in each run, so a failing round can be
    // repeated.
    std::mt19937 random(46);
    for (int i = 0; i < 200; ++i) {
        DES_cblock key;
        DES_cblock plain;
        for (int k = 0; k < 8; ++k) {
            key[k] = static_cast<unsigned char>(random());
            plain[k] = static_cast<unsigned char>(random());
        }
        DES_key_schedule schedule;
        // The unchecked call takes random keys as they are, without testing for odd parity or weak
        // keys.
        DES_set_key_unchecked(&key, &schedule);
        DES_cblock expected;
        DES_ecb_encrypt(&plain, &expected, &schedule, DES_ENCRYPT);

        const crypto::DesBlockCipher ours(key, crypto::DesBlockCipher::Form::Published);
        std::uint8_t block[8];
        std::memcpy(block, plain, 8);
        ours.EncryptBlock(block);
        ASSERT_EQ(std::memcmp(block, expected, 8), 0) << i;
        ours.DecryptBlock(block);
        ASSERT_EQ(std::memcmp(block, plain, 8), 0) << i;
    }
}

TEST(DesBlockCipher, LibraryFormDiffersFromThePublishedOneAndInvertsItself) {
    const Bytes key = HexToBytes("133457799BBCDFF1", 8);
    Bytes block = HexToBytes("0123456789ABCDEF", 8);
    const crypto::DesBlockCipher cipher(key.data());
    cipher.EncryptBlock(block.data());
    EXPECT_NE(BytesToHex(block.data(), 8), "85E813540F0AB405");
    // Frozen, worked out apart from this code: the library form must keep giving it.
    EXPECT_EQ(BytesToHex(block.data(), 8), "D172A2135BDCCB97");
    cipher.DecryptBlock(block.data());
    EXPECT_EQ(BytesToHex(block.data(), 8), "0123456789ABCDEF");
}

TEST(DesProcess, KeyLengthChoosesSingleOrTripleDes) {
    const std::string plain = "twelve bytes";
    std::vector<std::uint8_t> single;
    std::vector<std::uint8_t> triple;
    // Twelve bytes are filled up to two blocks. The vector holds one more byte, a zero that the
    // returned 16 does not count.
    ASSERT_EQ(DesProcess(&single, plain.data(), 12, "ABCDEFGH", 8, false), 16);
    ASSERT_EQ(single.size(), 17u);
    EXPECT_EQ(single.back(), 0);
    // Triple DES with both keys equal is single DES.
    ASSERT_EQ(DesProcess(&triple, plain.data(), 12, "ABCDEFGHABCDEFGH", 16, false), 16);
    EXPECT_EQ(triple, single);
    // "H" and "I" (0x48 and 0x49) differ only in the lowest bit, which published DES drops as
    // parity. Here it must still change the result.
    ASSERT_EQ(DesProcess(&triple, plain.data(), 12, "ABCDEFGHABCDEFGI", 16, false), 16);
    EXPECT_NE(triple, single);
    std::vector<std::uint8_t> longer;
    ASSERT_EQ(DesProcess(&longer, plain.data(), 12, "ABCDEFGHABCDEFGIXYZ", 19, false), 16);
    EXPECT_EQ(longer, triple) << "bytes beyond 16 are ignored";

    std::vector<std::uint8_t> back;
    ASSERT_EQ(DesProcess(&back, triple.data(), 16, "ABCDEFGHABCDEFGI", 16, true), 16);
    // Read as a C string, the result ends at the first zero, so this holds only if the padding
    // after the twelve bytes is zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data())), plain);
}

TEST(DesProcess, RefusesMissingArgumentsAndEmptyInput) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DesProcess(nullptr, "a", 1, "k", 1, false), -1);
    EXPECT_EQ(DesProcess(&out, nullptr, 1, "k", 1, false), -1);
    EXPECT_EQ(DesProcess(&out, "a", 1, nullptr, 1, false), -1);
    EXPECT_EQ(DesProcess(&out, "a", 0, "k", 1, false), -1);
    EXPECT_EQ(DesProcess(&out, "a", -9, "k", 1, false), -1);
}

TEST(DesText, RoundTripsAndGivesEightBytesOfCodeForShortTexts) {
    // Seven, eight and nine digits lie around the block size, where padding goes from one byte to
    // none and then to a second block.
    for (const char* text : {"a", "1234567", "12345678", "123456789", "廉政档案", "丂"}) {
        const std::string code = CFuncCrypt::DesEncryptText(text);
        EXPECT_EQ(CFuncCrypt::DesDecryptText(code), text) << code;
    }
    // Up to eight bytes fill one block, and its eight bytes take two or three characters each,
    // hence 16 to 24. A full block gets no extra padding block.
    for (const char* text : {"a", "abcd", "abcdefgh"}) {
        const std::size_t length = CFuncCrypt::DesEncryptText(text).size();
        EXPECT_TRUE(length >= 16 && length <= 24) << text;
    }
    EXPECT_EQ(CFuncCrypt::DesEncryptText(""), "");
    EXPECT_EQ(CFuncCrypt::DesDecryptText(""), "");
    // A long text is cut at the end of the code buffer, never beyond it.
    EXPECT_LE(CFuncCrypt::DesEncryptText(std::string(2000, 'x')).size(), 1023u);
}

} // namespace
