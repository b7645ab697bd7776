/*
 * Checks that bytes put on the clipboard under a format name come back unchanged, zero bytes
 * included, and that text set afterwards, even empty text, takes their place.
 */
#include "platform/sys/Clipboard.h"
#include "platform/sys/ClipboardFormat.h"
#include "tests/platform/sys/SysTestSupport.h"

TEST(ClipboardFormat, NamedDataReplacesTheClipboardAndTextReplacesIt) {
    EnsureGuiApp();
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 'x'};
    ASSERT_TRUE(sys::SetClipboardFormatData("VELM.Document", bytes));
    EXPECT_TRUE(sys::ClipboardHasFormat("VELM.Document"));
    EXPECT_EQ(sys::ClipboardFormatData("VELM.Document"), bytes);
    EXPECT_FALSE(sys::ClipboardHasFormat("Other.Format"));
    EXPECT_FALSE(sys::ClipboardFormatData("Other.Format"));

    ASSERT_TRUE(sys::SetClipboardText(""));
    EXPECT_FALSE(sys::ClipboardHasFormat("VELM.Document"));
    // Data without a format name is refused.
    EXPECT_FALSE(sys::SetClipboardFormatData("", bytes));
}
