/*
 * Checks conversion between UTF-8 and GBK, the cutting and measuring of text in GBK bytes, UTF-8
 * decoding and the pinyin order. The strict converters return an empty optional for input they
 * cannot convert, while the Lossy ones put a question mark in its place. Most conversions are
 * tested in both directions, so a loss on either way shows.
 */
#include "platform/text/Gbk.h"
#include "platform/text/PinyinOrder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Gbk, RoundTripsChineseAndAscii) {
    const std::string utf8 = "廉政档案 VELM 2013";
    auto gbk = text::Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk);
    // Four Chinese characters take two bytes each; the two spaces, VELM and 2013 take one byte per
    // character: 8 + 10 = 18.
    EXPECT_EQ(gbk->size(), 4u * 2 + 10);
    EXPECT_EQ(std::string_view(*gbk).substr(0, 2), "\xC1\xAE");
    EXPECT_EQ(text::GbkToUtf8(*gbk), utf8);
}

TEST(Gbk, GbkOnlyCharacterRoundTrips) {
    // 镕 is in GBK but not in GB2312.
    auto gbk = text::Utf8ToGbk("朱镕基");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(text::GbkToUtf8(*gbk), "朱镕基");
}

TEST(Gbk, CharacterOutsideGbkIsReportedNotDropped) {
    EXPECT_FALSE(text::Utf8ToGbk("a😀b"));
    // These bytes are not UTF-8 at all, unlike the line above, where the text is valid but one
    // character has no GBK code.
    EXPECT_FALSE(text::Utf8ToGbk("\xFF\xFE"));
    // One question mark stands for the whole character, not one for each of its four UTF-8 bytes.
    EXPECT_EQ(text::Utf8ToGbkLossy("a😀b"), "a?b");
}

// Code page 936 maps its user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0) row by row onto the
// private use area U+E000-U+E765; a rare-name character made by a user must survive both ways.
TEST(Gbk, UserDefinedAreasMapToThePrivateUseArea) {
    // First and last codes of the areas, where a wrong row length shows. The first area has 6 rows
    // of 94 codes, 564 or 0x234, so the second starts at U+E234. In the third, 7E and 80 are
    // neighbours because 7F is left out.
    const struct {
        const char* gbk;
        char32_t cp;
    } cases[] = {
        {"\xAA\xA1", 0xE000}, {"\xAF\xFE", 0xE233}, {"\xF8\xA1", 0xE234}, {"\xFE\xFE", 0xE4C5}, {"\xA1\x40", 0xE4C6},
        {"\xA1\x7E", 0xE504}, {"\xA1\x80", 0xE505}, {"\xA1\xA0", 0xE525}, {"\xA2\x40", 0xE526}, {"\xA7\xA0", 0xE765},
    };
    for (const auto& c : cases) {
        std::string utf8;
        text::AppendUtf8(utf8, c.cp);
        EXPECT_EQ(text::GbkToUtf8(c.gbk), utf8) << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_EQ(text::Utf8ToGbk(utf8), std::string(c.gbk)) << std::hex << static_cast<unsigned>(c.cp);
        // The casts matter where char is signed: a byte such as 0xAA would otherwise turn negative
        // and spoil the combined code.
        EXPECT_EQ(text::GbkCodeOf(c.cp),
                  (static_cast<unsigned char>(c.gbk[0]) << 8) | static_cast<unsigned char>(c.gbk[1]));
    }
    // Every code of the three areas, between ordinary characters: back byte for byte, and each one a
    // character of its own in the private use area.
    std::string gbk;
    int codes = 0;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const bool first = lead >= 0xAA && lead <= 0xAF && trail >= 0xA1;
            const bool second = lead >= 0xF8 && trail >= 0xA1;
            const bool third = lead <= 0xA7 && trail <= 0xA0 && trail != 0x7F;
            if (first || second || third) {
                // The literal is split because "a" is also a hex digit and would be read as part
                // of the escape before it. Mixing two-byte and one-byte characters makes a
                // converter that loses its place fail.
                gbk += "\xB5\xB5"
                       "a"; // 档a
                gbk += static_cast<char>(lead);
                gbk += static_cast<char>(trail);
                ++codes;
            }
        }
    }
    // 6 * 94 + 7 * 94 + 7 * 96 = 1894 codes, which is 0x766.
    EXPECT_EQ(codes, 0xE766 - 0xE000);
    const auto utf8 = text::GbkToUtf8(gbk);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(text::Utf8ToGbk(*utf8), gbk);
    std::set<char32_t> seen;
    // NextCodePoint moves pos itself, so the loop has no step of its own.
    for (std::size_t pos = 0; pos < utf8->size();) {
        const char32_t cp = text::NextCodePoint(*utf8, pos);
        if (cp >= 0xE000 && cp < 0xE766) {
            seen.insert(cp);
        }
    }
    // A set drops duplicates, so equal sizes mean that no two codes share a code point.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(codes));
    // Beside the areas nothing changes: 0x7F is no trail byte, U+E766 has no code.
    EXPECT_FALSE(text::GbkToUtf8("\xA1\x7F"));
    // These three bytes are U+E766, the first code point behind the mapped range.
    EXPECT_FALSE(text::Utf8ToGbk("\xEE\x9D\xA6"));
    EXPECT_EQ(text::GbkLength("\xEE\x80\x80"), 2u);
}

TEST(Gbk, MalformedGbkIsReported) {
    // D6 opens a two-byte character whose second byte is missing.
    EXPECT_FALSE(text::GbkToUtf8("\xD6"));
    EXPECT_EQ(text::GbkToUtf8Lossy("ab\xD6"), "ab?");
}

TEST(Gbk, EmptyTextConverts) {
    EXPECT_EQ(text::Utf8ToGbk(""), std::string());
    EXPECT_EQ(text::GbkToUtf8(""), std::string());
}

// One row for GbkCut, with max counted in GBK bytes. GoogleTest finds PrintTo through the
// argument's type and prints the row's name instead of its raw bytes.
struct CutCase {
    const char* name;
    const char* text;
    std::size_t max;
    const char* expected;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class GbkCut : public testing::TestWithParam<CutCase> {};

// With "ab中文" and a limit of 5, "ab中" takes 4 bytes and 文 would need bytes 5 and 6, so the result
// stays at 4 bytes.
TEST_P(GbkCut, NeverSplitsACharacter) {
    EXPECT_EQ(text::CutGbk(GetParam().text, GetParam().max), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(MixedText, GbkCut,
                         testing::Values(CutCase{"AllFits", "ab中文", 6, "ab中文"},
                                         CutCase{"CutBeforeHalfCharacter", "ab中文", 5, "ab中"},
                                         CutCase{"CutAtCharacterEnd", "ab中文", 4, "ab中"},
                                         CutCase{"LeadingChineseHalf", "中a", 1, ""}, CutCase{"Zero", "abc", 0, ""},
                                         CutCase{"EuroIsOneByte", "€中", 1, "€"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gbk, LengthCountsChineseAsTwo) {
    EXPECT_EQ(text::GbkLength(""), 0u);
    EXPECT_EQ(text::GbkLength("abc"), 3u);
    EXPECT_EQ(text::GbkLength("中文a"), 5u);
}

TEST(Gbk, CodeOfCharacter) {
    EXPECT_EQ(text::GbkCodeOf(U'A'), 0x41u);
    EXPECT_EQ(text::GbkCodeOf(U'啊'), 0xB0A1u);
    EXPECT_FALSE(text::GbkCodeOf(U'😀'));
}

TEST(Utf8, ValidityAndDecoding) {
    // The last three bytes are U+FFFD, the replacement character; correctly encoded in the input
    // it is no error.
    EXPECT_TRUE(text::IsValidUtf8("中文 ok \xEF\xBF\xBD"));
    EXPECT_FALSE(text::IsValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(text::IsValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(text::IsValidUtf8("\xE4\xB8"));     // truncated
    std::string out;
    text::AppendUtf8(out, U'中');
    std::size_t pos = 0;
    EXPECT_EQ(text::NextCodePoint(out, pos), U'中');
    EXPECT_EQ(pos, 3u);
}

TEST(PinyinOrder, ChineseInPinyinOrderAsciiWithoutCase) {
    EXPECT_LT(text::ComparePinyin("安徽", "北京"), 0); // a < b
    EXPECT_LT(text::ComparePinyin("北京", "重庆"), 0); // b < c
    EXPECT_GT(text::ComparePinyin("张三", "李四"), 0); // z > l
    EXPECT_EQ(text::ComparePinyin("Admin", "admin"), 0);
    // By plain byte values "abc" would come after "ABD"; ignoring case, the third letter decides.
    EXPECT_LT(text::ComparePinyin("abc", "ABD"), 0);
    EXPECT_LT(text::ComparePinyin("zz", "中"), 0);
}

} // namespace
