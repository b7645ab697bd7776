/*
 * Fixes the results of the text helpers with tables of inputs and expected outputs: reading
 * numbers, colours and rectangles, formatting and rounding, splitting and cutting, pinyin initials
 * and natural order. The helpers are called without an object, and no test relies on another. The
 * two tests of decimal formatting also hold a ui::MessageBoxSeam during the calls, and read from
 * it whether a warning was shown.
 */
#include "common/text/CFuncString.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CFuncString, StringToIntReadsTheLeadingInteger) {
    // Reading stops at the first character that does not fit, so a blank after the sign gives 0.
    // Values out of range are held at the limits of int. The lowest one is written as a difference
    // because 2147483648 does not fit an int literal.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {" ", 0},
        {"abc", 0},
        {" 12", 12},
        {"12abc", 12},
        {"-7", -7},
        {"+8", 8},
        {"1.9", 1},
        {"- 3", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CFuncString::StringToInt(text), expected) << text;
    }
}

TEST(CFuncString, StringToDoubleReadsTheLeadingDecimalNumber) {
    // An e without digits is left unread, so 3e is 3. Hexadecimal and inf give 0, unlike with
    // strtod, which accepts both.
    const std::pair<const char*, double> cases[] = {
        {"", 0.0},   {"1e3", 1000.0}, {".5", 0.5},  {"abc", 0.0}, {" -2.5x", -2.5},
        {"3e", 3.0}, {"0x10", 0.0},   {"inf", 0.0}, {"1.", 1.0},  {"-.25", -0.25},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(CFuncString::StringToDouble(text), expected) << text;
    }
}

TEST(CFuncString, CeilBoolAndNumericTests) {
    EXPECT_EQ(CFuncString::StringToIntCeil("2.1"), 3);
    EXPECT_EQ(CFuncString::StringToIntCeil("2"), 2);
    EXPECT_EQ(CFuncString::StringToIntCeil("-1.5"), -1);
    EXPECT_TRUE(CFuncString::StringToBool("TRUE"));
    EXPECT_TRUE(CFuncString::StringToBool("true"));
    // Only all capitals or all small letters count as true; mixed case does not.
    EXPECT_FALSE(CFuncString::StringToBool("True"));
    EXPECT_FALSE(CFuncString::StringToBool("1"));
    // A sign is accepted at the front only, and at most one point. A sign alone passes, while the
    // empty text does not.
    const std::pair<const char*, bool> numeric[] = {{"", false},      {"12", true},   {"-1.5", true}, {".5", true},
                                                    {"1.2.3", false}, {"1-2", false}, {"+", true},    {"a1", false}};
    for (const auto& [text, expected] : numeric) {
        EXPECT_EQ(CFuncString::IsNumericText(text), expected) << text;
    }
}

TEST(CFuncString, ColourAndRectangleTexts) {
    // Red is the lowest byte, so 1,2,3 becomes 0x030201. In the next row 256 leaves 0 in its byte,
    // and a text with too few parts gives white.
    EXPECT_EQ(CFuncString::StringToColor("rgb(1,2,3)"), 0x030201u);
    EXPECT_EQ(CFuncString::StringToColor("RGB(256,0,255)"), 0xFF0000u);
    EXPECT_EQ(CFuncString::StringToColor("RGB(1,2)"), 0xFFFFFFu);
    EXPECT_EQ(CFuncString::RectToString(1, -2, 30, 40), "CRect(1|-2|30|40)");
    EXPECT_EQ(CFuncString::StringToRect("CRect(1|-2|30|40)"), (gdi::Rect{1, -2, 30, 40}));
    // Parts missing from the text become 0.
    EXPECT_EQ(CFuncString::StringToRect("CRect(5|6)"), (gdi::Rect{5, 6, 0, 0}));
}

TEST(CFuncString, PercentOfClampsToTheWhole) {
    // A whole of 0 counts as complete instead of being divided by.
    EXPECT_EQ(CFuncString::PercentOf(1, 0), 100);
    EXPECT_EQ(CFuncString::PercentOf(-1, 10), 0);
    EXPECT_EQ(CFuncString::PercentOf(10, 10), 100);
    EXPECT_EQ(CFuncString::PercentOf(1, 3), 33);
    // A hundred times the part is 200000000000, beyond 32 bits, so the product needs a wider type
    // to reach 95.
    EXPECT_EQ(CFuncString::PercentOf(2000000000, 2100000000), 95);
}

TEST(CFuncString, NumbersToTexts) {
    EXPECT_EQ(CFuncString::IntToString(-42), "-42");
    EXPECT_EQ(CFuncString::FloatToString(1.5f), "1.500000");
    EXPECT_EQ(CFuncString::DoubleToString(2.675, 2), "2.67"); // the binary value lies below the half
    EXPECT_EQ(CFuncString::DoubleToString(3.14159, 0), "3");
    EXPECT_EQ(CFuncString::DoubleToString(1.25, -1), "1");
    EXPECT_EQ(CFuncString::PadLeftZeros("7", 3), "007");
    EXPECT_EQ(CFuncString::PadLeftZeros("1234", 3), "1234");
    // The Chinese character counts as two places, which leaves room for one zero.
    EXPECT_EQ(CFuncString::PadLeftZeros("中", 3), "0中");
}

// Zeros are removed only behind a decimal point, so 100 stays as it is. The text -0 loses its
// sign, whereas -0.00 is cut to -0 and keeps it.
TEST(CFuncString, TrimNumberZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},     {"-0", "0"},   {"0.0", "0"},    {"1.500", "1.5"},   {"2.000", "2"},
        {"100", "100"}, {"0.00", "0"}, {"-0.00", "-0"}, {"1.2300", "1.23"}, {"12", "12"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CFuncString::TrimNumberZeros(text), expected) << text;
    }
}

struct DecimalCase {
    const char* text;
    int places;
    bool round;
    bool carry;
    const char* expected;
};

TEST(CFuncString, FormatDecimalText) {
    const DecimalCase cases[] = {
        {"12.345", 2, true, false, "12.35"}, {"9.996", 2, true, true, "10.00"},    {"9.996", 2, true, false, "0.00"},
        {"12.344", 2, true, false, "12.34"}, {"12.349", 2, false, false, "12.34"}, {"12", 2, false, false, "12.00"},
        {"12", 0, false, false, "12"},       {"12.3", 3, false, false, "12.300"},  {".5", 2, true, true, ".5"},
        {"12.5", 0, true, false, "13."},     {"-9.996", 2, true, true, "-10.00"},  {"19.95", 1, true, false, "20.0"},
    };
    // Has to exist before the calls so that it can record their message boxes; the check after the
    // loop shows that none of these numbers raised a warning.
    ui::MessageBoxSeam seam;
    for (const auto& c : cases) {
        EXPECT_EQ(CFuncString::FormatDecimalText(c.text, c.places, c.round, c.carry), c.expected) << c.text;
    }
    EXPECT_TRUE(seam.Shown().empty());
}

TEST(CFuncString, FormatDecimalTextWarnsAboutNonNumbersAndGoesOn) {
    ui::MessageBoxSeam seam;
    EXPECT_EQ(CFuncString::FormatDecimalText("1a.5", 2, false, false), "1a.50");
    // Ends the test if no box was shown, since the next lines read the last one.
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "非法数字不能进行格式化");
    EXPECT_EQ(seam.Last().Buttons(), ui::MB_OK);
}

TEST(CFuncString, Rounding) {
    EXPECT_EQ(CFuncString::RoundDouble(2.5), 3);
    EXPECT_EQ(CFuncString::RoundDouble(2.49), 2);
    EXPECT_EQ(CFuncString::RoundDouble(-1.4), -1);
    EXPECT_EQ(CFuncString::RoundDouble(-1.6), -2);
    EXPECT_EQ(CFuncString::RoundFloat(7.5f), 8);
    // Values beyond the 64-bit range are held at its limit.
    EXPECT_EQ(CFuncString::RoundDouble(1e300), INT64_MAX);
    EXPECT_DOUBLE_EQ(CFuncString::RoundToDecimals(1.2345, 2), 1.23);
    EXPECT_DOUBLE_EQ(CFuncString::RoundToDecimals(1.235, 2), 1.24);
    // A negative half moves away from zero, mirroring the row above.
    EXPECT_DOUBLE_EQ(CFuncString::RoundToDecimals(-1.235, 2), -1.24);
    // Ten times this value is past the 32-bit range, so a narrow intermediate result would show
    // here.
    EXPECT_DOUBLE_EQ(CFuncString::RoundToDecimals(5e9 + 0.26, 1), 5e9 + 0.3);
}

TEST(CFuncString, SplitStringKeepsEmptyPieces) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}},        {"a|b", {"a", "b"}},  {"a|b|", {"a", "b", ""}},
        {"|a", {"", "a"}}, {"||", {"", "", ""}}, {"abc", {"abc"}},
    };
    // One vector serves all the cases and starts with a stale entry, which shows that SplitString
    // replaces the contents instead of adding to them. There is one piece more than there are
    // separators, so an empty text gives one empty piece.
    std::vector<std::string> parts{"stale"};
    for (const auto& [text, expected] : cases) {
        CFuncString::SplitString(text, '|', parts);
        EXPECT_EQ(parts, expected) << text;
    }
    EXPECT_TRUE(CFuncString::StringArrayContains({"a", "B"}, "B"));
    EXPECT_FALSE(CFuncString::StringArrayContains({"a", "B"}, "b"));
}

TEST(CFuncString, MidByCharsNeverSplitsAChineseCharacter) {
    // Start and count are in characters. A negative start becomes 0 without shortening the count,
    // so -2,1 still gives one character; a start past the end or a negative count gives an empty
    // text.
    const std::tuple<int, int, const char*> cases[] = {
        {1, 2, "政a"}, {0, 99, "廉政abc"}, {9, 1, ""}, {1, -1, ""}, {-2, 1, "廉"}, {4, 5, "c"},
    };
    for (const auto& [start, count, expected] : cases) {
        EXPECT_EQ(CFuncString::MidByChars("廉政abc", start, count), expected) << start << "," << count;
    }
}

// Characters outside the Chinese ranges such as A1 or brackets are kept. One caption has fixed
// initials of its own, and only as the whole text: with one more character it is spelled out
// normally.
TEST(CFuncString, PinyinInitialsOfChineseCaptions) {
    const std::pair<const char*, const char*> cases[] = {
        {"领导干部A1", "LDGBA1"},
        {"提醒卡", "SKLB"},
        {"提醒卡片", "TXKP"},
        {"廉政档案管理系统", "LZDAGLXT"},
        {"正处级 (男)", "ZCJ (N)"},
        {"镕x", "x"},         // GBK, but outside GB2312
        {"啊澳芭座", "AABZ"}, // the first and last character of level 1 and two range edges
        {"，Ａ", ""},         // GB2312 symbols carry no initial
        {"😀ok", "ok"},        // not in GBK at all
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CFuncString::GetPinyinInitials(text), expected) << text;
    }
}

TEST(CFuncString, PinyinInitialOfCodeRanges) {
    // The codes are the GB2312 row times 100 plus the cell, so 1601 is the first character, 啊.
    // Neighbours such as 1636 and 1637 test both sides of a range edge, and 5590 lies just behind
    // the last character of level 1.
    const std::pair<int, const char*> cases[] = {
        {1600, ""},  {1601, "A"}, {1636, "A"}, {1637, "B"}, {2594, "H"}, {2787, "J"}, {3722, "O"},
        {4558, "W"}, {5248, "Y"}, {5249, "Z"}, {5589, "Z"}, {5590, ""},  {5601, ""},  {5919, "Y"},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(CFuncString::PinyinInitialOfCode(code), expected) << code;
    }
}

TEST(CFuncString, CompareNaturalOrdersNumbersByValue) {
    std::vector<std::string> names{"表10", "表2", "表1", "b", "A", "表02a", "x9", "x10", "张三", "李四"};
    // std::sort keeps no order among equal elements, so the list holds no two names that compare
    // as 0.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CFuncString::CompareNatural(a, b) < 0; });
    // 表2 and 表02a have the same number, and the longer text then comes second. 李 stands before 张
    // although its Unicode value is higher, so Chinese is not ordered by code point.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "x9", "x10", "表1", "表2", "表02a", "表10", "李四", "张三"}));
    EXPECT_EQ(CFuncString::CompareNatural("abc", "ABC"), 0);
    EXPECT_EQ(CFuncString::CompareNatural("a", "a1"), -1);
    EXPECT_EQ(CFuncString::CompareNatural("a007", "a7"), 0);
}

} // namespace
