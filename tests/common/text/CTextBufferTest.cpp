/*
 * Checks how narrow and wide texts are copied into a buffer that the object owns or the caller
 * lends. The length comes back through a pointer; it starts at -1 here, so an untouched value can
 * be told from 0.
 */
#include "common/text/CTextBuffer.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CTextBuffer, CopiesBytesIntoABufferOfItsOwn) {
    int length = -1;
    CTextBuffer text("secret", nullptr, 0, &length);
    EXPECT_TRUE(text.OwnsBuffer());
    // The size includes the terminator, the reported length does not.
    EXPECT_EQ(text.GetSize(), 7);
    EXPECT_EQ(length, 6);
    EXPECT_STREQ(text.GetBuffer(), "secret");
}

TEST(CTextBuffer, CallersBufferIsZeroFilledAndBoundsTheCopy) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    int length = -1;
    CTextBuffer shortText("ab", buffer, sizeof buffer, &length);
    EXPECT_FALSE(shortText.OwnsBuffer());
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("ab\0\0\0\0\0\0", 8));

    // Four bytes fill the given size exactly, leaving no terminator; the zero in the fifth byte
    // remains from the first fill.
    CTextBuffer longText("0123456789", buffer, 4, &length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("0123\0", 5));
}

TEST(CTextBuffer, WideTextBecomesGbkWithoutHalfCharacters) {
    int length = -1;
    CTextBuffer own(u"档案a", nullptr, 0, &length);
    EXPECT_EQ(own.GetSize(), 8);
    EXPECT_EQ(std::string(own.GetBuffer(), static_cast<std::size_t>(length)), text::Utf8ToGbk("档案a").value());

    char buffer[3];
    // A GBK character takes two bytes, so only one fits in three, and the spare byte stays zero.
    CTextBuffer cut(u"档案", buffer, sizeof buffer, &length);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(buffer, 2), text::Utf8ToGbk("档").value());
    EXPECT_EQ(buffer[2], '\0');
}

TEST(CTextBuffer, NullSourceLeavesItEmpty) {
    int length = -1;
    CTextBuffer none(static_cast<const char*>(nullptr), nullptr, 0, &length);
    EXPECT_EQ(none.GetBuffer(), nullptr);
    EXPECT_FALSE(none.OwnsBuffer());
    EXPECT_EQ(length, -1);
}

} // namespace
