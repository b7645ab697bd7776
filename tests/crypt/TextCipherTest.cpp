/*
 * Checks that text encrypted with a key comes back unchanged, and that empty, damaged or wrongly
 * keyed input yields an empty string. Encrypted text is a base64 body followed by a 24-character
 * marker. IsEncrypted looks at that marker, while decryption depends on the body and the key. The
 * last two tests go below the string interface, to the GBK check and to the block in which a text
 * is packed with its length.
 */
#include "crypt/CTextCipher.h"

#include "platform/text/Gbk.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr char kKey[] = "qwerty12";

// The source literals are UTF-8 but the cipher's texts are GBK, so Chinese samples are converted
// first; value() throws if a sample has no GBK form.
std::string Gbk(std::string_view utf8) {
    return text::Utf8ToGbk(utf8).value();
}

struct Row {
    const char* name;
    std::string text; // GBK
    std::size_t encryptedLength;
};

class TextCipherRoundTrip : public testing::TestWithParam<Row> {};

TEST_P(TextCipherRoundTrip, DecryptsWhatItEncrypted) {
    const Row& row = GetParam();
    CTextCipher cipher;
    const std::string encrypted = cipher.Encrypt(row.text, kKey);
    EXPECT_EQ(encrypted.size(), row.encryptedLength);
    EXPECT_TRUE(cipher.IsEncrypted(encrypted));
    EXPECT_EQ(cipher.Decrypt(encrypted, kKey), row.text);
    EXPECT_EQ(cipher.Encrypt(row.text, kKey), encrypted) << "no random part";
    // The two keys differ in a single bit, '2' (0x32) against '3' (0x33), and even that must give
    // an empty result, not garbled text.
    EXPECT_EQ(cipher.Decrypt(encrypted, "qwerty13"), "") << "another key";
}

// The length grows at multiples of eight bytes: seven bytes give 48 characters, eight give 56. Of
// those 56, 24 are the marker and 32 are base64 for 24 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, TextCipherRoundTrip,
                         testing::Values(Row{"OneByte", "a", 48}, Row{"SevenBytes", "1234567", 48},
                                         Row{"EightBytes", "12345678", 56}, Row{"NineBytes", "123456789", 56},
                                         Row{"SixteenBytes", "0123456789abcdef", 68},
                                         Row{"Chinese", Gbk("管理员口令"), 56},
                                         // Lead bytes 0x81 to 0xA0 exist in GBK only.
                                         Row{"GbkOnlyCharacters", Gbk("丂丄密码"), 56}),
                         [](const auto& info) { return info.param.name; });

TEST(TextCipher, EmptyTextOrKeyIsRefusedWithAMessage) {
    ui::MessageBoxSeam seam;
    CTextCipher cipher;
    EXPECT_EQ(cipher.Encrypt("", kKey), "");
    EXPECT_EQ(seam.Last().text, "加密文本不能为空！");
    EXPECT_EQ(cipher.Encrypt("text", ""), "");
    EXPECT_EQ(seam.Last().text, "密码不能为空！");
    EXPECT_EQ(seam.Shown().size(), 2u);
    // Decrypting says nothing.
    EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("text", kKey), ""), "");
    EXPECT_EQ(seam.Shown().size(), 2u);
}

TEST(TextCipher, MarkerRecognisesEncryptedTexts) {
    CTextCipher cipher;
    const std::string marker = CTextCipher::Marker();
    ASSERT_EQ(marker.size(), 24u);
    EXPECT_EQ(marker.substr(22), "==");
    EXPECT_FALSE(cipher.IsEncrypted(marker));
    EXPECT_TRUE(cipher.IsEncrypted("x" + marker));
    EXPECT_FALSE(cipher.IsEncrypted("plain text that is long enough"));
}

TEST(TextCipher, DamagedOrForeignTextsDecryptToNothing) {
    CTextCipher cipher;
    const std::string marker = CTextCipher::Marker();
    EXPECT_EQ(cipher.Decrypt("AAAA" + marker, kKey), ""); // three bytes: not a whole block
    EXPECT_EQ(cipher.Decrypt("AAA" + marker, kKey), "");  // not a multiple of four characters
    EXPECT_EQ(cipher.Decrypt("plain", kKey), "");
    std::string encrypted = cipher.Encrypt("password", kKey);
    // The replacement is still a base64 letter, so the text decodes and the refusal has to come
    // from the decrypted content.
    encrypted[3] = encrypted[3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(cipher.Decrypt(encrypted, kKey), "");
    // The marker itself is not compared when decrypting.
    const std::string raw = cipher.EncryptRaw("password", kKey);
    EXPECT_EQ(cipher.Decrypt(raw + std::string(24, '*'), kKey), "password");
}

// A pair needs a lead byte from 0x81 to 0xFE and a trail byte from 0x40 that is not 0x7F. A lone
// 0x80 passes, a lead byte at the end does not.
TEST(TextCipher, GbkCheck) {
    const struct {
        const char* bytes;
        bool accepted;
    } rows[] = {
        {"", true},      {"abc\x80", true},   {"\xB9\xDC", true},  {"\x81\x40", true},  {"\xFE\xFE", true},
        {"\x81", false}, {"\x81\x3F", false}, {"\x81\x7F", false}, {"\xFF\x41", false}, {"ab\xB9", false},
    };
    for (const auto& row : rows) {
        const std::string bytes(row.bytes);
        EXPECT_EQ(CTextCipher::IsGbkText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  row.accepted)
            << bytes;
    }
}

TEST(TextCipher, TextBlockLayout) {
    std::uint8_t block[16];
    PackTextBlock("abc", 3, block, sizeof block);
    const std::uint8_t expected[16] = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block, expected, 16), 0);
    EXPECT_EQ(GetPackedTextLength(block, sizeof block), 3u);
    // The length is little-endian from offset 12: 3 + 1 * 256 = 259, reported as stored although
    // the block has 16 bytes.
    block[13] = 1;
    EXPECT_EQ(GetPackedTextLength(block, sizeof block), 259u);
}

} // namespace
