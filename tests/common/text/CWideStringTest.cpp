/*
 * Checks a string of 16-bit characters: cutting, conversion from and to GBK and UTF-8, handling of
 * its buffer, and its archive form. Buffer addresses and capacities are compared to see when
 * memory is shared, kept or replaced. In the archive tests StoreTo appends to a byte string, and
 * LoadFrom reads from a position which it moves only on success.
 */
#include "common/text/CWideString.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

std::string Gbk(std::string_view utf8) {
    return text::Utf8ToGbk(utf8).value();
}

TEST(CWideString, SubstringsClampStartAndCount) {
    const CWideString five(u"abcde");
    // The negative start becomes 0 and the count stays 2, so the result is not shortened.
    EXPECT_EQ(five.Mid(-3, 2), CWideString(u"ab"));
    EXPECT_EQ(five.Mid(4, 10), CWideString(u"e"));
    EXPECT_TRUE(five.Mid(7, 1).IsEmpty());
    EXPECT_TRUE(five.Mid(5).IsEmpty());
    EXPECT_TRUE(five.Mid(1, -1).IsEmpty());
    EXPECT_EQ(five.Mid(2), CWideString(u"cde"));
    EXPECT_TRUE(five.Left(-1).IsEmpty());
    EXPECT_EQ(five.Left(2), CWideString(u"ab"));
    EXPECT_EQ(five.Right(99), five);
    EXPECT_EQ(five.Right(2), CWideString(u"de"));
    EXPECT_TRUE(five.Right(-4).IsEmpty());
}

TEST(CWideString, GbkTextIsCutByCharacter) {
    CWideString mixed(Gbk("廉政A").c_str());
    // Three characters from five GBK bytes: lengths and cuts count characters, not bytes.
    EXPECT_EQ(mixed.GetLength(), 3);
    EXPECT_EQ(mixed.Mid(1, 1).ToUtf8(), "政");
    EXPECT_EQ(mixed.Mid(1, 1).ToAnsi(), Gbk("政"));
    EXPECT_EQ(CWideString::FromUtf8("档案x").Right(2).ToUtf8(), "案x");
}

TEST(CWideString, EmptyStringsShareOneTerminatorThatIsNeverFreed) {
    CWideString a;
    CWideString b(static_cast<const char16_t*>(nullptr));
    CWideString c(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(a.GetBuffer(), c.GetBuffer());
    // A capacity of -1 marks the shared terminator, which Free must leave alone however often it
    // is called.
    EXPECT_EQ(a.GetCapacity(), -1);
    a.Free();
    a.Free();
    a.Empty();
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(b.GetBuffer()[0], 0);

    CWideString full(u"text");
    full.AssignAnsi("");
    EXPECT_TRUE(full.IsEmpty());
    EXPECT_EQ(full.GetBuffer(), b.GetBuffer());
    full.Allocate(0);
    EXPECT_EQ(full.GetCapacity(), -1);
}

TEST(CWideString, AssignmentReusesABufferThatIsLargeEnough) {
    CWideString s(u"abcdef");
    // Kept to show that the shorter text goes into the same memory; the longer one then needs a
    // new buffer of exactly its 18 characters.
    const char16_t* buffer = s.GetBuffer();
    s = u"xy";
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_EQ(s, CWideString(u"xy"));
    s = u"longer than before";
    EXPECT_EQ(s.GetCapacity(), 18);
    s = u'z';
    EXPECT_EQ(s, CWideString(u"z"));
    s = static_cast<const char16_t*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CWideString, AppendingGrowsToTheExactLength) {
    CWideString s;
    s += u'a';
    s += u"bc";
    s += CWideString(u"d");
    s += Gbk("中").c_str();
    EXPECT_EQ(s.ToUtf8(), "abcd中");
    EXPECT_EQ(s.GetCapacity(), 5);
    // Source and target are the same object here, so the old characters must be read before their
    // buffer is given up.
    s += s;
    EXPECT_EQ(s.ToUtf8(), "abcd中abcd中");
    EXPECT_EQ((CWideString(u"ab") + CWideString(u"cd")).ToUtf8(), "abcd");
    CWideString t;
    t.ConcatCopy(0, nullptr, 0, nullptr);
    EXPECT_TRUE(t.IsEmpty());
}

TEST(CWideString, SetLengthTruncatesOrReplacesTheBuffer) {
    CWideString s(u"abcdef");
    s.SetLength(3);
    EXPECT_EQ(s, CWideString(u"abc"));
    // Growing past the capacity replaces the buffer and does not carry the old text over, hence
    // the length 0.
    s.SetLength(10);
    EXPECT_EQ(s.GetCapacity(), 10);
    EXPECT_EQ(s.GetLength(), 0);
    // Out of range, GetAt gives 0 and GetPtrAt a null pointer.
    EXPECT_EQ(s.GetAt(99), 0);
    EXPECT_EQ(s.GetPtrAt(-1), nullptr);
}

// The prefix takes one byte up to 254 characters, three up to 65533 and seven from 65534, because
// 0xFF and 0xFFFF announce a longer form and 0xFFFE is the mark for wide text.
struct PrefixCase {
    int length;
    std::size_t prefixBytes;
};

class CWideStringArchive : public testing::TestWithParam<PrefixCase> {};

TEST_P(CWideStringArchive, RoundTripsWithTheLengthPrefix) {
    std::u16string source;
    for (int i = 0; i < GetParam().length; ++i) {
        // None of these characters is 0, which would end the text early in the constructor from a
        // pointer.
        source.push_back(static_cast<char16_t>(0x4E00 + i % 500));
    }
    CWideString original(source.c_str());
    // The byte already present shows that StoreTo appends and that LoadFrom starts at the given
    // position. With 255 characters the total is 1+3+510 = 514 bytes.
    std::string bytes = "\x01";
    original.StoreTo(bytes);
    ASSERT_EQ(bytes.size(), 1 + GetParam().prefixBytes + 2u * static_cast<std::size_t>(GetParam().length));

    std::size_t pos = 1;
    CWideString loaded(u"old");
    ASSERT_TRUE(loaded.LoadFrom(bytes, pos));
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(loaded, original);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CWideStringArchive,
                         testing::Values(PrefixCase{0, 1}, PrefixCase{254, 1}, PrefixCase{255, 3}, PrefixCase{65533, 3},
                                         PrefixCase{65534, 7}));

TEST(CWideString, ArchiveCharactersAreLittleEndian) {
    std::string bytes;
    CWideString(u"A中").StoreTo(bytes);
    // The count 2 comes first, then each character with its low byte in front: 中 is U+4E2D and is
    // stored as 2D 4E.
    EXPECT_EQ(bytes, std::string("\x02\x41\x00\x2D\x4E", 5));
}

TEST(CWideString, ShortArchiveIsRefusedAndLeavesTheString) {
    CWideString s(u"keep");
    // In turn: no bytes, three characters promised but one present, a 16-bit length cut in half,
    // and a length of 2147483647 with no characters behind it.
    for (std::string bytes : {std::string(), std::string("\x03\x41\x00", 3), std::string("\xFF\x10", 2),
                              std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)}) {
        std::size_t pos = 0;
        EXPECT_FALSE(s.LoadFrom(bytes, pos));
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(s, CWideString(u"keep"));
    }
}

TEST(CWideString, WideTextMarkBeforeThePrefixIsPassedOver) {
    // FF FE FF is the mark, 01 the count, and 61 00 the letter a.
    std::string bytes("\xFF\xFE\xFF\x01\x61\x00", 6);
    std::size_t pos = 0;
    CWideString s;
    ASSERT_TRUE(s.LoadFrom(bytes, pos));
    EXPECT_EQ(s, CWideString(u"a"));
}

TEST(CountGbkDoubleByteChars, CountsGb2312PairsOnly) {
    EXPECT_EQ(CountGbkDoubleByteChars(Gbk("廉政a档案")), 4);
    EXPECT_EQ(CountGbkDoubleByteChars(""), 0);
    EXPECT_EQ(CountGbkDoubleByteChars(Gbk("镕")), 0); // GBK-only: trail byte below 0xA1
    // The last byte has no partner, so it does not count.
    EXPECT_EQ(CountGbkDoubleByteChars(Gbk("中") + "\xD6"), 1);
}

} // namespace
