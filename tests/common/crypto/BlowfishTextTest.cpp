/*
 * Tests the text form of the Blowfish encryption, where a UTF-8 text is turned into GBK, padded,
 * encrypted and written as Base64, and decryption goes the other way. The result depends on the
 * text and key alone, apart from the program-wide Base64 alphabet, which one test switches and
 * restores. Input that cannot be used gives an empty string, so callers cannot tell a failure from
 * an empty text.
 */
#include "common/codec/CBase64Codec.h"
#include "common/crypto/BlowfishText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr char kKey[] = "key-of-the-test";

struct TextRow {
    const char* name;
    std::string text;
    // Counted in Base64 characters, not in bytes of the encrypted blocks.
    std::size_t cipherLength;
};

class BlowfishTextRoundTrip : public testing::TestWithParam<TextRow> {};

TEST_P(BlowfishTextRoundTrip, DecryptsWhatItEncrypted) {
    const TextRow& row = GetParam();
    const std::string cipher = BlowfishEncryptText(row.text, kKey);
    // Padding adds at least one byte to a text that is not empty: 7 bytes fill one block and give
    // 12 characters, while 8 bytes need two blocks, 16 bytes, and give 24.
    EXPECT_EQ(cipher.size(), row.cipherLength);
    EXPECT_EQ(BlowfishDecryptText(cipher, kKey), row.text);
    EXPECT_EQ(BlowfishEncryptText(row.text, kKey), cipher) << "no random part";
}

// Lengths count GBK bytes: a Chinese character takes two.
INSTANTIATE_TEST_SUITE_P(Lengths, BlowfishTextRoundTrip,
                         testing::Values(TextRow{"Empty", "", 0}, TextRow{"OneByte", "A", 12},
                                         TextRow{"SevenBytes", "Access1", 12}, TextRow{"EightBytes", "AdminUsr", 24},
                                         TextRow{"NineBytes", "DbConnect", 24},
                                         TextRow{"SixteenBytes", "DataSBUser123456", 32},
                                         TextRow{"Chinese", "廉政档案管理", 24},
                                         TextRow{"GbkOnlyCharacter", "丂口令", 12}),
                         [](const auto& info) { return info.param.name; });

// One block of 8 bytes leaves a remainder of two and ends in one "=", two blocks leave a remainder
// of one and end in "==", and three blocks are 24 bytes, which divide evenly.
TEST(BlowfishText, PaddingShowsInTheBase64Form) {
    EXPECT_EQ(BlowfishEncryptText("A", kKey).substr(11), "=");
    EXPECT_EQ(BlowfishEncryptText("AdminUsr", kKey).substr(22), "==");
    EXPECT_EQ(BlowfishEncryptText("DataSBUser123456", kKey).find('='), std::string::npos);
}

TEST(BlowfishText, EmptyOrUnusableInputGivesEmptyResult) {
    EXPECT_EQ(BlowfishEncryptText("text", ""), "");
    EXPECT_EQ(BlowfishDecryptText("", kKey), "");
    EXPECT_EQ(BlowfishDecryptText(BlowfishEncryptText("text", kKey), ""), "");
    // Four characters without "=" decode to three bytes: not a whole block.
    EXPECT_EQ(BlowfishDecryptText("AAAA", kKey), "");
    // Text that is not UTF-8 cannot be turned into GBK.
    EXPECT_EQ(BlowfishEncryptText("\xFF\xFE", kKey), "");
}

TEST(BlowfishText, KeysAgreeingInTheirFirst56BytesAreOneKey) {
    const std::string key(56, 'k');
    EXPECT_EQ(BlowfishEncryptText("Access", key + "one"), BlowfishEncryptText("Access", key + "two"));
    // Guards the check above, which would also hold if the key had no effect at all.
    EXPECT_NE(BlowfishEncryptText("Access", key), BlowfishEncryptText("Access", kKey));
}

TEST(BlowfishText, ATextIsCutAtItsFirstZeroByte) {
    // The explicit length keeps the zero and "cd" in the input; without it the string itself would
    // end at "ab" and the test would show nothing.
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(BlowfishDecryptText(BlowfishEncryptText(withZero, kKey), kKey), "ab");
}

TEST(BlowfishText, FollowsTheProgramsBase64Alphabet) {
    // Find a text whose cipher text holds the 64th character, then read it back in the other alphabet.
    std::string text;
    std::string slashCipher;
    // A given cipher text may lack the character, so numbered texts are tried until one has it.
    for (int i = 0; slashCipher.find('/') == std::string::npos; ++i) {
        text = "value" + std::to_string(i);
        slashCipher = BlowfishEncryptText(text, kKey);
    }
    ASSERT_TRUE(CBase64Codec::SetProgramAlphabetEnd('_'));
    const std::string underscoreCipher = BlowfishEncryptText(text, kKey);
    // With "_" as the end character, "/" lies outside the alphabet and counts as 0 instead of 63,
    // so the decoded block is a different one.
    const std::string unmapped = BlowfishDecryptText(slashCipher, kKey);
    // Put back before the checks, since other tests in the process expect "/".
    ASSERT_TRUE(CBase64Codec::SetProgramAlphabetEnd('/'));
    EXPECT_EQ(underscoreCipher.find('/'), std::string::npos);
    EXPECT_NE(unmapped, text);
    // Exchanging that one character must give the first cipher text exactly, which shows that the
    // alphabet touches the Base64 step and not the encryption.
    std::string mapped = underscoreCipher;
    std::replace(mapped.begin(), mapped.end(), '_', '/');
    EXPECT_EQ(mapped, slashCipher);
}

} // namespace
