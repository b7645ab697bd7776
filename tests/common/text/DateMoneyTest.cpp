/*
 * Checks date texts, money texts and the boxes that show an amount digit by digit. The current
 * time can only be tested by its shape, through HasShape; the other dates are fixed inputs.
 * LayoutAmountBoxes returns a text and a rectangle for each box, and Texts picks out the texts so
 * that a whole row can be compared at once.
 */
#include "common/text/AmountBoxes.h"
#include "common/text/CFuncString.h"

#include <gtest/gtest.h>

namespace {

// Whether the text has the shape: "d" stands for a digit, any other character for itself.
bool HasShape(const std::string& text, std::string_view shape) {
    // The loop indexes both texts together, so their lengths must be equal.
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // True on a mismatch: for a d the character must be a digit, otherwise it must equal the
        // one in the shape.
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

TEST(DateTexts, CurrentTimeIsZeroPadded) {
    std::string withTime = CFuncString::GetCurrentTimeString(true);
    std::string dateOnly = CFuncString::GetCurrentTimeString(false);
    EXPECT_TRUE(HasShape(withTime, "dddd-dd-dd dd:dd:dd")) << withTime;
    EXPECT_TRUE(HasShape(dateOnly, "dddd-dd-dd")) << dateOnly;
}

TEST(DateTexts, TimeToStringIsNotPadded) {
    std::tm local{};
    local.tm_year = 2013 - 1900;
    // Months count from 0, so 1 is February, and years count from 1900.
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 8;
    local.tm_min = 5;
    // Lets mktime find out whether daylight saving applies; the 0 from the initialisation would
    // claim standard time and could shift the hour.
    local.tm_isdst = -1;
    EXPECT_EQ(CFuncString::TimeToString(std::mktime(&local)), "2013-2-3 8:5:0");
}

TEST(DateTexts, Conversions) {
    EXPECT_EQ(CFuncString::DatePartOfText("2013-09-13 08:05:00"), "2013-09-13");
    // A blank at the very start does not separate a date from a time, so the text stays whole.
    EXPECT_EQ(CFuncString::DatePartOfText(" 2013-09-13"), " 2013-09-13");
    EXPECT_EQ(CFuncString::DatePartOfText("2013-09-13"), "2013-09-13");

    EXPECT_EQ(CFuncString::AddDaysToDateText("2013-12-31 08:05:00", 1), "2014-01-01 08:05:00");
    // Going back from 1 March 2012 meets a leap day, and a date without a time gets midnight
    // added.
    EXPECT_EQ(CFuncString::AddDaysToDateText("2012-03-01", -1), "2012-02-29 00:00:00");
    // With 0 days the text comes back as it is, even if it is no date; with any shift it has to be
    // read first, and failure gives an empty text.
    EXPECT_EQ(CFuncString::AddDaysToDateText("not a date", 0), "not a date");
    EXPECT_EQ(CFuncString::AddDaysToDateText("not a date", 3), "");

    EXPECT_EQ(CFuncString::DateTextToMonthDay("2013-9-3"), "09-03");
    EXPECT_EQ(CFuncString::DateTextToMonth("2013-11-30 10:00"), "11");
    EXPECT_EQ(CFuncString::DateTextToMonth("?"), "");

    // 2000 is divisible by 400 and so a leap year, 1900 only by 100 and so not. The month is
    // written without a leading zero.
    EXPECT_EQ(CFuncString::LastDayOfMonthText("2000-02-10"), "2000-2-29");
    EXPECT_EQ(CFuncString::LastDayOfMonthText("1900-02-10"), "1900-2-28");
    EXPECT_EQ(CFuncString::LastDayOfMonthText("2013-04-01"), "2013-4-30");
    EXPECT_EQ(CFuncString::LastDayOfMonthText("2013-12-01"), "2013-12-31");
    EXPECT_EQ(CFuncString::LastDayOfMonthText(""), "");
}

TEST(MoneyTexts, DigitsAndThousands) {
    EXPECT_EQ(CFuncString::DigitToCapital("0"), "零");
    EXPECT_EQ(CFuncString::DigitToCapital("9"), "玖");
    EXPECT_EQ(CFuncString::DigitToCapital("12"), "");
    EXPECT_EQ(CFuncString::DigitToCapital("a"), "");

    // Digits are grouped in threes leftwards from the point, and the sign does not count as a
    // digit: -123 gets no comma. A point with nothing behind it is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"999", "￥999"},      {"1000", "￥1,000"}, {"1234567.5", "￥1,234,567.5"},
        {"-123", "￥-123"}, {"-1234", "￥-1,234"}, {"12.", "￥12"},     {".5", "￥.5"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CFuncString::FormatMoneyText(text), expected) << text;
    }
}

TEST(MoneyTexts, AmountToCapitals) {
    // Zero and negative amounts give an empty text. Several zeros in a row are written as one 零,
    // as in 1001.5, and a missing 角 before 分 is filled with 零, as in 1.05.
    const std::pair<double, const char*> cases[] = {
        {0, ""},
        {-5, ""},
        {10, "壹拾元整"},
        {100, "壹佰元整"},
        {1001.5, "壹仟零壹元伍角整"},
        {0.05, "零伍分整"},
        {0.5, "伍角整"},
        {1.05, "壹元零伍分整"},
        {100000, "壹拾万元整"},
        {100010000, "壹亿零壹万元整"},
        {12345.67, "壹万贰仟叁佰肆拾伍元陆角柒分整"},
        {1234567890123.0, "贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元整"},
    };
    for (const auto& [amount, expected] : cases) {
        EXPECT_EQ(CFuncString::AmountToCapitals(amount), expected) << amount;
    }
}

std::vector<std::string> Texts(const std::vector<AmountBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) {
        texts.push_back(box.text);
    }
    return texts;
}

TEST(AmountBoxes, FiveEqualBoxesOverTheRectangle) {
    auto boxes = LayoutAmountBoxes("12.5", gdi::Rect{10, 20, 113, 50}, AmountBoxStyle::Digits);
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"", "1", "2", "5", "0"}));
    // The width of 103 gives 20.6 for each box. The edges are 10 plus multiples of that, cut to
    // whole numbers: 30.6 gives 30 and 51.2 gives 51. Taking each edge from the whole width makes
    // the last box end exactly at 113, with no gaps between.
    EXPECT_EQ(boxes[0].rect, (gdi::Rect{10, 20, 30, 50}));
    EXPECT_EQ(boxes[1].rect, (gdi::Rect{30, 20, 51, 50}));
    EXPECT_EQ(boxes[4].rect, (gdi::Rect{92, 20, 113, 50}));
}

TEST(AmountBoxes, TextsOfBothStyles) {
    const gdi::Rect rect{0, 0, 100, 20};
    EXPECT_TRUE(LayoutAmountBoxes("", rect, AmountBoxStyle::Digits).empty());
    // Three boxes hold the whole part, filled from the right, and two the decimals. Missing
    // decimals are left empty with capitals but become 0 with digits, as the amount 7 shows below.
    EXPECT_EQ(Texts(LayoutAmountBoxes("12.5", rect, AmountBoxStyle::Capitals)),
              (std::vector<std::string>{"", "壹", "贰", "伍", ""}));
    EXPECT_EQ(Texts(LayoutAmountBoxes("98765.432", rect, AmountBoxStyle::Digits)),
              (std::vector<std::string>{"7", "6", "5", "4", "3"}));
    EXPECT_EQ(Texts(LayoutAmountBoxes("7", rect, AmountBoxStyle::Digits)),
              (std::vector<std::string>{"", "", "7", "0", "0"}));
    // The minus sign gets no box.
    EXPECT_EQ(Texts(LayoutAmountBoxes("-5.1", rect, AmountBoxStyle::Capitals)),
              (std::vector<std::string>{"", "", "伍", "壹", ""}));
}

} // namespace
