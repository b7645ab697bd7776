/*
 * Checks which date texts the parser accepts and what it reads from them. One table covers the
 * default form, another runs each text through the Written and the Stored form, and single texts
 * check the time fields.
 */
#include "platform/text/DateText.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTexts, ParsesTheFormsPeopleWrite) {
    // Separators must match, so "2013-9/3" fails, and the day must exist: 2013 has no 29 February,
    // while 2000 has one, being divisible by 400.
    const std::pair<const char*, bool> cases[] = {
        {"2013-09-13", true}, {"2013-9-3 8:05", true}, {" 2013/9/3 08:05:00 ", true}, {"2013年9月13日", true},
        {"2013.9.13", true},  {"2013-02-29", false},   {"2013-13-01", false},         {"2013-9-3 24:00", false},
        {"2013-9", false},    {"13-9-3", false},       {"2013-9/3", false},           {"2013-09-13x", false},
        {"", false},          {"2000-02-29", true},    {"2013-9-3 8:5:61", false},    {"20130-1-1", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(text::ParseDateTimeText(text).has_value(), valid) << text;
    }
    auto parts = text::ParseDateTimeText("2013-9-3 8:05:07");
    ASSERT_TRUE(parts);
    // One number checks three fields: 8 * 10000 + 5 * 100 + 7 = 80507.
    EXPECT_EQ(parts->hour * 10000 + parts->minute * 100 + parts->second, 80507);
}

// Users' dates and stored dates differ where a text of one kind must not pass for the other.
TEST(DateTexts, StoredAndWrittenFormsDifferWhereTheyShould) {
    struct Row {
        const char* text;
        bool written;
        bool stored;
    };
    const Row rows[] = {
        {"2013年9月13日", true, false},           {"999-1-1", true, false},
        {"2013-09-13T10:20:30.123", false, true}, {"2013-09-13 10:20:30.5", false, true},
        {"2013-09-13\t10:20", true, false},       {"2013-09-13", true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text::ParseDateTimeText(row.text, text::DateTextForm::Written).has_value(), row.written) << row.text;
        EXPECT_EQ(text::ParseDateTimeText(row.text, text::DateTextForm::Stored).has_value(), row.stored) << row.text;
    }
    const auto stored = text::ParseDateTimeText("2013-09-13T10:20:30.123", text::DateTextForm::Stored);
    ASSERT_TRUE(stored);
    // The fraction .123 is accepted but does not change the whole seconds.
    EXPECT_EQ(stored->second, 30);
}

} // namespace
