#include "common/text/StorableText.h"

#include <gtest/gtest.h>

TEST(StorableText, TheFirstCharacterGbkCannotHoldIsNamedWithItsField) {
    const struct {
        const char* text;
        const char* refused; // null: kept
    } cases[] = {
        {"", nullptr},
        {"张三 Zhang_3", nullptr},
        {"€ 〇 ㈠ 龥", nullptr}, // the euro sign and the user-defined areas' neighbours GBK still holds
        {"赵😀", "😀"},
        {"a\xE2\x80\xA8"
         "b",
         "\xE2\x80\xA8"}, // the line separator
        {"한국", "한"},
        {"\xFF", "\xFF"}, // broken UTF-8 is refused as it stands
    };
    for (const auto& c : cases) {
        const std::optional<std::string> refused = storable::FirstUnstorableCharacter(c.text);
        EXPECT_EQ(refused.has_value(), c.refused != nullptr) << c.text;
        if (refused && c.refused) {
            EXPECT_EQ(*refused, c.refused) << c.text;
        }
    }
    EXPECT_EQ(storable::CheckField("姓名", "赵😀"), "姓名中的第2个字“😀”（U+1F600）无法保存，请修改！");
    EXPECT_FALSE(storable::CheckField("姓名", "赵六").has_value());
}

// The clerk reads which character is refused and where it stands, also where it cannot be seen.
TEST(StorableText, ARefusedCharacterIsNamedReadablyWithItsPlace) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"赵\u200B六", "姓名中的第2个字零宽空格（U+200B）无法保存，请修改！"},
        {"赵六\u00A0", "姓名中的第3个字不换行空格（U+00A0）无法保存，请修改！"},
        {"\u2003赵六", "姓名中的第1个字Em空格（U+2003）无法保存，请修改！"},
        {"赵\u2060", "姓名中的第2个字字连接符（U+2060）无法保存，请修改！"},
        {"ab😀", "姓名中的第3个字“😀”（U+1F600）无法保存，请修改！"},
        {"赵\xFF", "姓名中的第2个字无效字节（0xFF）无法保存，请修改！"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storable::CheckField("姓名", c.text), c.message) << c.text;
    }
}
