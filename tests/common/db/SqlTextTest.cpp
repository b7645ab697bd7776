/*
 * Checks how values and names get into SQL text, and how a database value is turned back into
 * plain text. Values are quoted with doubled quotes, names are tested against a narrow set of
 * characters, and templates have their places filled from a map. Each helper is called directly,
 * with no database behind it.
 */
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "platform/ado/core/Variant.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlText, QuotesAreDoubledSoTextStaysText) {
    EXPECT_EQ(SqlEscapeText("O'Brien"), "O''Brien");
    EXPECT_EQ(SqlQuoteText("x' or '1'='1"), "'x'' or ''1''=''1'");
    EXPECT_EQ(SqlQuoteText(""), "''");
    EXPECT_EQ(SqlQuotedList({"a", "b'c"}), "'a','b''c'");
    // An empty list gives no text at all, while an empty value still gives a pair of quotes.
    EXPECT_EQ(SqlQuotedList({}), "");
}

// Only ASCII letters pass, so the Chinese name is refused, and so is the empty one.
TEST(SqlText, IdentifiersAreLettersDigitsAndUnderscore) {
    EXPECT_TRUE(IsSqlIdentifier("LSB_0A1B"));
    for (const char* bad : {"", "a b", "a;drop", "表", "a-b", "a'"}) {
        EXPECT_FALSE(IsSqlIdentifier(bad)) << bad;
    }
}

TEST(SqlText, TemplateIsFilledInOnePass) {
    const SqlTemplateValues values = {{"tid", "#NF#"}, {"NF", "2013"}};
    // A value that holds a place name is never expanded again.
    EXPECT_EQ(FillSqlTemplate("update ad02 set zt=2 where tid='#tid#' and nf=#NF#", values),
              "update ad02 set zt=2 where tid='#NF#' and nf=2013");
    // A "#" that opens no known name stays as it is. The outer pair around the date survives while
    // "#NF#" inside it becomes 2013, and the unknown place is left whole.
    EXPECT_EQ(FillSqlTemplate("qsrq>=##NF#-1-1# and #unknown# #", values), "qsrq>=#2013-1-1# and #unknown# #");
    EXPECT_EQ(FillSqlTemplate("#NF##NF#", values), "20132013");
    EXPECT_EQ(FillSqlTemplate("", values), "");
}

TEST(CFuncStringVariant, NullNumbersDatesAndBytes) {
    EXPECT_EQ(CFuncString::VariantToString(ado::Variant()), "");
    EXPECT_EQ(CFuncString::VariantToString(ado::Variant(42)), "42");
    EXPECT_EQ(CFuncString::VariantToString(ado::Variant("文本")), "文本");
    EXPECT_EQ(CFuncString::VariantToString(ado::Variant(ado::DateTime{2013, 9, 13, 0, 0, 0})), "2013-09-13");
    // Starts as true so that the false below can only have been set by the call.
    bool converted = true;
    EXPECT_EQ(CFuncString::VariantToString(ado::Variant(ado::Bytes{1}), &converted), "");
    EXPECT_FALSE(converted);
}

} // namespace
