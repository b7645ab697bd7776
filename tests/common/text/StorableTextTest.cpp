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
    EXPECT_EQ(storable::CheckField("姓名", "赵😀"), "姓名中含有无法保存的字符“😀”，请修改！");
    EXPECT_FALSE(storable::CheckField("姓名", "赵六").has_value());
}
