/*
 * Checks how text, serial day numbers and typed values turn into one another, and how a value is
 * fitted to a column's type. Input that cannot be converted gives an empty result from
 * DateTime::Parse and the Variant conversions, while ConvertForColumn throws ado::Error. The tests
 * share no state and need no database.
 */
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/core/DateTime.h"
#include "platform/ado/core/Variant.h"

#include <gtest/gtest.h>

namespace {

using ado::DateTime;
using ado::Variant;

// Text comes out with padded months and days, without fractions of a second, and without the time
// when it is midnight.
TEST(DateTime, ReadsTheFormsTheDatabaseAndCallersWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"2013-09-13", "2013-09-13"},
        {"2013-9-1", "2013-09-01"},
        {"2013/9/1 8:05", "2013-09-01 08:05:00"},
        {" 2000-02-29 23:59:59 ", "2000-02-29 23:59:59"},
        {"2013-09-13T10:20:30.123", "2013-09-13 10:20:30"},
        {"2013-09-13 00:00:00", "2013-09-13"},
    };
    for (const auto& [in, out] : cases) {
        const auto dt = DateTime::Parse(in);
        ASSERT_TRUE(dt) << in;
        EXPECT_EQ(dt->ToText(), out);
    }
    // Refused are, among others, 29 February outside a leap year, hour 24, trailing characters and
    // mixed separators.
    for (const char* bad : {"", "2013", "13-09-2013", "2013-02-29", "2013-13-01", "2013-01-01 24:00", "2013-1-1x",
                            "99-01-01", "2013-01/01"}) {
        EXPECT_FALSE(DateTime::Parse(bad)) << bad;
    }
}

TEST(DateTime, SerialDaysMatchTheDesktop) {
    EXPECT_EQ(DateTime::FromSerial(0)->ToText(), "1899-12-30");
    EXPECT_EQ(DateTime::FromSerial(41530.5)->ToText(), "2013-09-13 12:00:00");
    EXPECT_DOUBLE_EQ((DateTime{2013, 9, 13, 12, 0, 0}.ToSerial()), 41530.5);
    // The fraction counts forward from the start of the day even below zero: -1.25 is day -1,
    // 1899-12-29, plus a quarter of a day, 06:00.
    EXPECT_EQ(DateTime::FromSerial(-1.25)->ToText(), "1899-12-29 06:00:00");
}

TEST(Variant, ConvertsAsTheDesktopDoes) {
    EXPECT_EQ(Variant().ToText(), "");
    EXPECT_EQ(Variant(42).ToText(), "42");
    EXPECT_EQ(Variant(1.5).ToText(), "1.5");
    EXPECT_EQ(Variant(0.1).ToText(), "0.1");
    EXPECT_EQ(Variant(1e20).ToText(), "1E+20");
    EXPECT_FALSE(Variant(ado::Bytes{1}).ToText());
    EXPECT_EQ(Variant(" 12 ").ToInteger(), 12);
    EXPECT_EQ(Variant("2.5").ToInteger(), 2); // half to even
    EXPECT_EQ(Variant("3.5").ToInteger(), 4);
    EXPECT_FALSE(Variant("12abc").ToInteger());
    EXPECT_FALSE(Variant("0x10").ToDouble());
    EXPECT_FALSE(Variant("nan").ToDouble());
    EXPECT_EQ(Variant("2013-9-1").ToDate(), (DateTime{2013, 9, 1, 0, 0, 0}));
}

TEST(Variant, BytesAreSharedNotCopied) {
    Variant a(ado::Bytes(1000, 7));
    Variant b = a;
    EXPECT_EQ(&a.AsBytes(), &b.AsBytes());
    EXPECT_TRUE(a == b);
}

TEST(ConvertForColumn, NullPassesAndMismatchesRaise) {
    EXPECT_TRUE(ado::ConvertForColumn(Variant(), ado::adInteger).IsNull());
    EXPECT_EQ(ado::ConvertForColumn(Variant(7), ado::adVarWChar).AsText(), "7");
    EXPECT_EQ(ado::ConvertForColumn(Variant("2013-9-1"), ado::adDate).GetKind(), Variant::Kind::Date);
    EXPECT_THROW(ado::ConvertForColumn(Variant("x"), ado::adDouble), ado::Error);
    // A number becomes text for a text column, but it is not turned into bytes.
    EXPECT_THROW(ado::ConvertForColumn(Variant(1), ado::adLongVarBinary), ado::Error);
}

} // namespace
