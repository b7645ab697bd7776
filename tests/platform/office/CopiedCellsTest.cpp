/*
 * Feeds clipboard text to ParseCopiedCells and compares the rows with a table of cases. Tabs part
 * cells and line breaks part rows; the hard cases are those where a quote may be either markup or
 * a typed character.
 */
#include "platform/office/CopiedCells.h"

#include <gtest/gtest.h>

// The text spreadsheet programs put on the clipboard, read back into the cells that were copied.
TEST(CopiedCells, ReadAsTheProgramsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        office::Rows rows;
    };
    // Quotes are dropped only around a cell that needed them, so a typed "优秀" keeps its pair.
    // Where both readings are possible, the block's shape decides: taking "北京 to 他说的" as one
    // quoted cell would leave that row 3 cells beside rows of 5, so the quotes stay. In the
    // two-row block with a quoted tab, the quoted reading gives 2 cells like the row below, so it
    // wins.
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
        {"a typed pair of quotes, which no program quotes", "\"\"\tx\r\n", {{"\"\"", "x"}}},
        {"a typed quotation, which no program quotes", "张三\t\"优秀\"\t男\r\n", {{"张三", "\"优秀\"", "男"}}},
        {"a quoted tab in a block that keeps its shape", "\"a\tb\"\tc\r\nd\te\r\n", {{"a\tb", "c"}, {"d", "e"}}},
        {"text that quotes nothing: a cell beginning with a quote, a later one ending with one",
         "姓名\t住址\t备注\t评语\t手机\n张三\t\"北京\t朝阳\t他说的\"\t13800138000\n李四\t上海\t\t\t13900139000\n",
         {{"姓名", "住址", "备注", "评语", "手机"},
          {"张三", "\"北京", "朝阳", "他说的\"", "13800138000"},
          {"李四", "上海", "", "", "13900139000"}}},
        {"the same across rows", "\"北京\tx\n上海\t说的\"\n", {{"\"北京", "x"}, {"上海", "说的\""}}},
        {"the last quoted cell without a break", "a\t\"b\nc\"", {{"a", "b\nc"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(office::ParseCopiedCells(c.text), c.rows) << c.name;
    }
}
