#include "common/text/Identifiers.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(Identifiers, GuidTextsAreUpperCaseGroupsAndDiffer) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = NewGuidString();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Identifiers, ShortIdsHaveSixteenHexDigits) {
    for (int i = 0; i < 50; ++i) {
        std::string id = NewShortIdString();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{16}"))) << id;
    }
}

TEST(Identifiers, ParseIntText) {
    const std::pair<const char*, int> cases[] = {{"213 words", 213}, {"-5", -5}, {"abc", 0}, {"", 0}, {"  +4x", 4}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseIntText(text), expected) << text;
    }
}

} // namespace
