#include "platform/office/CopiedCells.h"

#include <gtest/gtest.h>

// The text spreadsheet programs put on the clipboard, read back into the cells that were copied.
TEST(CopiedCells, ReadAsTheProgramsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        office::Rows rows;
    };
    const Case cases[] = {
        {"CR LF rows", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF rows, no break after the last", "a\tb\nc", {{"a", "b"}, {"c"}}},
        {"empty cells and an empty row", "\t张三\t\r\n\r\nx\r\n", {{"", "张三", ""}, {""}, {"x"}}},
        {"a line break inside a quoted cell",
         "张三\t\"某某胡同\n1号\"\t男\r\n李四\t\t女\r\n",
         {{"张三", "某某胡同\n1号", "男"}, {"李四", "", "女"}}},
        {"a CR LF inside a quoted cell", "\"a\r\nb\"\tc\r\n", {{"a\r\nb", "c"}}},
        {"a tab inside a quoted cell", "\"a\tb\"\tc\r\n", {{"a\tb", "c"}}},
        {"doubled quotes", "\"5\"\" 软盘\"\t\"\"\"引号\"\"\"\r\n", {{"5\" 软盘", "\"引号\""}}},
        {"quotes inside an unquoted cell", "5\" 软盘\ta\"b\r\n", {{"5\" 软盘", "a\"b"}}},
        {"a quote that closes no cell", "\"abc\tdef\r\n", {{"\"abc", "def"}}},
        {"text after the closing quote", "\"ab\"c\td\r\n", {{"\"ab\"c", "d"}}},
        {"a quoted empty cell", "\"\"\tx\r\n", {{"", "x"}}},
        {"the last quoted cell without a break", "a\t\"b\nc\"", {{"a", "b\nc"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(office::ParseCopiedCells(c.text), c.rows) << c.name;
    }
}
