/*
 * Checks generated identifiers by pattern, since their values change from call to call, and the
 * lenient reading of integers from text. HasShape compares a text with a pattern character by
 * character.
 */
#include "common/text/Identifiers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Whether the text has the shape: "h" stands for an upper-case hexadecimal digit, "v" for one of the
// given variant digits, any other character for itself.
bool HasShape(const std::string& text, std::string_view shape) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    constexpr std::string_view kVariant = "89AB";
    // The loop indexes both texts with one counter, so the lengths must match first.
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool ok = shape[i] == 'h'   ? kHex.find(text[i]) != std::string_view::npos
                  : shape[i] == 'v' ? kVariant.find(text[i]) != std::string_view::npos
                                    : text[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

TEST(Identifiers, GuidTextsAreUpperCaseGroupsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = NewGuidString();
        // The fixed 4 and the v digit are the version and variant marks of a random UUID.
        ASSERT_TRUE(HasShape(id, "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh")) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so 100 entries mean that no text came twice.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Identifiers, ShortIdsHaveSixteenHexDigits) {
    for (int i = 0; i < 50; ++i) {
        std::string id = NewShortIdString();
        EXPECT_TRUE(HasShape(id, "hhhhhhhhhhhhhhhh")) << id;
    }
}

TEST(Identifiers, ParseIntText) {
    // Leading blanks and a sign are accepted, and reading stops at the first other character;
    // without digits the result is 0.
    const std::pair<const char*, int> cases[] = {{"213 words", 213}, {"-5", -5}, {"abc", 0}, {"", 0}, {"  +4x", 4}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseIntText(text), expected) << text;
    }
}

} // namespace
