/*
 * Checks CSV reading at two levels: ParseCsv turns text into rows, and ReadCsvBytes first settles
 * the encoding of raw bytes, then fills a sheet up to a row limit. A refused file must leave the
 * sheet as it was, and rows past the limit are reported through a separate result.
 */
#include "platform/office/CsvText.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

// Comma-separated text as the spreadsheet programs and other systems' exports write it.
TEST(CsvText, ReadAsTheWritersWriteIt) {
    struct Case {
        const char* name;
        std::string text;
        office::Rows rows;
    };
    // Unlike copied cells, a quote at the start of a cell always opens quoting here: "ab"c becomes
    // abc, and an unclosed one runs to the end of the text, across commas and breaks.
    const Case cases[] = {
        {"CR LF rows", "部门,姓名\r\n一室,张三\r\n", {{"部门", "姓名"}, {"一室", "张三"}}},
        {"LF and CR rows, no break after the last", "a,b\nc,d\re", {{"a", "b"}, {"c", "d"}, {"e"}}},
        {"empty cells, a comma at the end", ",张三,\r\n", {{"", "张三", ""}}},
        {"quoted commas, breaks and doubled quotes",
         "\"调入,2010年\",\"某某胡同\r\n1号\",\"他说\"\"好\"\"\"\n",
         {{"调入,2010年", "某某胡同\r\n1号", "他说\"好\""}}},
        {"a quote inside an unquoted cell is a character", "5\" 软盘,a\"b\n", {{"5\" 软盘", "a\"b"}}},
        {"text after a closing quote stays in the cell", "\"ab\"c,d\n", {{"abc", "d"}}},
        {"a quote never closed takes the rest", "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        {"tabs where the first line holds tabs and no comma",
         "部门\t姓名\n一室\t张,三\n",
         {{"部门", "姓名"}, {"一室", "张,三"}}},
        {"an empty line is an empty row", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(office::ParseCsv(c.text), c.rows) << c.name;
    }
}

// A file's bytes: UTF-8 with or without its mark, GBK; UTF-16 and bytes of neither are told, the sheet kept.
TEST(CsvText, FilesOfEitherEncodingAreReadAndOthersRefused) {
    const std::string text = "部门,姓名\r\n一室,张三\r\n";
    // All three must give the same cells, so the UTF-8 mark may not end up in front of the first
    // one.
    for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, *text::Utf8ToGbk(text)}) {
        office::Sheet sheet;
        office::RowsLeftOut leftOut;
        ASSERT_TRUE(office::ReadCsvBytes(bytes, sheet, 10, leftOut).ok);
        EXPECT_EQ(sheet.Block(sheet.UsedRange()), (office::Rows{{"部门", "姓名"}, {"一室", "张三"}}));
    }
    // In the last case 16385 commas make 16386 cells in a single row, more than a sheet takes.
    const std::pair<std::string, const char*> refused[] = {
        {std::string("\xFF\xFE") + "a\0,\0", "文件是UTF-16编码的文字：请用表格程序另存为CSV（UTF-8）或.xlsx后再打开"},
        {"\x81\x20,\xFF", "文件不是UTF-8或GBK编码的文字，或已损坏"},
        {std::string(16385, ','), "工作表的单元格范围过大"},
    };
    for (const auto& [bytes, cause] : refused) {
        office::Sheet sheet;
        // Put in beforehand to show that a failed read clears nothing.
        sheet.SetCell(1, 1, "kept");
        office::RowsLeftOut leftOut;
        const office::XlsxReadResult read = office::ReadCsvBytes(bytes, sheet, 10, leftOut);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.cause, cause);
        EXPECT_EQ(sheet.Cell(1, 1), "kept");
    }
}

// Rows below the last read are not read; the first of them that holds something is told.
TEST(CsvText, RowsBelowTheLastReadAreToldNotRead) {
    std::string text = "姓名\n";
    // With the heading in row 1 this makes five rows. A limit of 3 keeps rows 1 to 3 and reports
    // row 4; row 5 is not mentioned.
    for (int r = 2; r <= 5; ++r) {
        text += "人员" + std::to_string(r) + ",x\n";
    }
    office::Sheet sheet;
    office::RowsLeftOut leftOut;
    ASSERT_TRUE(office::ReadCsvBytes(text, sheet, 3, leftOut).ok);
    EXPECT_EQ(sheet.LastUsedRow(), 3);
    EXPECT_EQ(leftOut.row, 4);
    EXPECT_EQ(leftOut.cells, (std::vector<std::pair<std::string, std::string>>{{"A4", "人员4"}, {"B4", "x"}}));
}
