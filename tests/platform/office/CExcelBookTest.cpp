/*
 * Exercises CExcelBook on in-memory workbooks, and the sheet operations beneath it. A CExcelBook
 * works on the workbook given to Attach, so the tests keep their own pointer to the book and check
 * there what the calls did. Rows and columns count from 1, while the Rows vectors read back count
 * from 0.
 */
#include "platform/office/CExcelBook.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<office::Workbook> NewBook() {
    return std::make_shared<office::Workbook>();
}

// Numbered("t", 3) gives t1, t2, t3.
office::Row Numbered(const std::string& prefix, int n) {
    office::Row row;
    for (int i = 1; i <= n; ++i) {
        row.push_back(prefix + std::to_string(i));
    }
    return row;
}

} // namespace

TEST(CExcelBook, EnsureSheetsReplacesASheetOfTheNameInAnyCase) {
    auto book = NewBook();
    CExcelBook excel;
    excel.Attach(book);
    ASSERT_TRUE(excel.EnsureSheets({"基本情况表"}));
    // The sheet a new book starts with does not stay beside the requested one.
    ASSERT_EQ(book->Count(), 1u);
    EXPECT_EQ(book->At(1)->Name(), "基本情况表");

    ASSERT_TRUE(excel.EnsureSheets({"Data", "Other"}));
    ASSERT_TRUE(excel.WriteRange("data", 1, 1, {{"old"}}));
    ASSERT_TRUE(excel.EnsureSheets({"DATA"}));
    const office::Sheet* sheet = book->Find("data");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Name(), "DATA");
    // The empty cell shows that the old sheet was replaced along with its contents, not just
    // renamed.
    EXPECT_EQ(sheet->Cell(1, 1), "");
    EXPECT_EQ(book->At(1), sheet);
}

TEST(CExcelBook, WriteAndReadTheUsedRange) {
    auto book = NewBook();
    CExcelBook excel;
    excel.Attach(book);
    ASSERT_TRUE(excel.EnsureSheets({"基本情况表"}));
    ASSERT_TRUE(excel.SetTextFormat("基本情况表"));
    ASSERT_TRUE(excel.SetRowHeight("基本情况表", 20));
    EXPECT_EQ(book->Find("基本情况表")->NumberFormat(), "@");
    EXPECT_EQ(book->Find("基本情况表")->RowHeight(), 20);

    ASSERT_TRUE(excel.WriteRange("基本情况表", 1, 1, {Numbered("t", 22)}));
    EXPECT_EQ(excel.GetUsedRange("基本情况表"), (office::CellRange{1, 1, 1, 22})); // A1:V1
    // A cell at row 5, column 2 stretches the used range down to row 5, while its width stays at
    // 22 columns.
    ASSERT_TRUE(excel.WriteRange("基本情况表", 5, 2, {{"x"}}));
    office::Rows rows;
    rows.push_back({"kept"});
    // ReadCells appends to the caller's rows, so here sheet row r lands at index r. Empty cells
    // are filled in, which gives even the blank rows 2 to 4 their 22 entries.
    ASSERT_TRUE(excel.ReadCells("基本情况表", rows));
    ASSERT_EQ(rows.size(), 6u); // the caller's row, then A1:V5
    EXPECT_EQ(rows[1], Numbered("t", 22));
    EXPECT_EQ(rows[5][1], "x");
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].size(), 22u);
    }
}

TEST(CExcelBook, CallsOutsideTheWorkbookAnswerFalse) {
    struct Case {
        const char* name;
        std::function<bool(CExcelBook&)> call;
    };
    const Case cases[] = {
        {"first row 0", [](CExcelBook& e) { return e.WriteRange("S", 0, 1, {{"a"}}); }},
        {"first column 0", [](CExcelBook& e) { return e.WriteRange("S", 1, 0, {{"a"}}); }},
        {"no rows", [](CExcelBook& e) { return e.WriteRange("S", 1, 1, {}); }},
        {"missing sheet write", [](CExcelBook& e) { return e.WriteRange("nope", 1, 1, {{"a"}}); }},
        {"missing sheet read",
         [](CExcelBook& e) {
             office::Rows r;
             return e.ReadCells("nope", r);
         }},
        {"missing sheet format", [](CExcelBook& e) { return e.SetTextFormat("nope"); }},
        {"block of row 0", [](CExcelBook& e) { return e.GetBlockRange("S", 0, 1, 1, 1).has_value(); }},
        {"block without name", [](CExcelBook& e) { return e.GetBlockRange("", 1, 1, 1, 1).has_value(); }},
    };
    // Each case gets a fresh book with an empty sheet S, so a last used row of 0 proves that the
    // refused call wrote nothing.
    for (const Case& c : cases) {
        CExcelBook excel;
        excel.Attach(NewBook());
        ASSERT_TRUE(excel.EnsureSheets({"S"}));
        EXPECT_FALSE(c.call(excel)) << c.name;
        EXPECT_EQ(excel.Workbook()->Find("S")->LastUsedRow(), 0) << c.name;
    }
    // Without Attach there is no workbook, and calls answer false.
    CExcelBook detached;
    EXPECT_FALSE(detached.EnsureSheets({"S"}));
    EXPECT_FALSE(detached.WriteRange("S", 1, 1, {{"a"}}));
}

TEST(Workbook, RowsInsertAndDelete) {
    office::Sheet sheet("S");
    for (int r = 1; r <= 4; ++r) {
        sheet.SetCell(r, 1, "r" + std::to_string(r));
    }
    // Two blank rows go in before row 2, giving r1, blank, blank, r2, r3, r4. Deleting three rows
    // from row 2 then takes the blanks and r2, leaving r1, r3, r4.
    sheet.InsertRows(2, 2);
    EXPECT_EQ(sheet.Cell(4, 1), "r2");
    EXPECT_EQ(sheet.Cell(2, 1), "");
    sheet.DeleteRows(2, 3);
    EXPECT_EQ(sheet.Cell(2, 1), "r3");
    EXPECT_EQ(sheet.LastUsedRow(), 3);
    // A count running past the end removes just what is there.
    sheet.DeleteRows(3, 100);
    EXPECT_EQ(sheet.LastUsedRow(), 2);
    // An empty sheet still reports A1 as its used range, so the range alone does not tell whether
    // A1 holds anything.
    EXPECT_EQ(office::Sheet().UsedRange(), (office::CellRange{1, 1, 1, 1}));
}

TEST(Workbook, ABlockIsBuiltOnlyUpToTheCellsItMaySpan) {
    // 1024 * 4096 is 4,194,304 cells, which still fits; one more row makes 4,198,400 and is
    // refused.
    const office::CellRange fits{1, 1, 1024, 4096};
    const office::CellRange over{1, 1, 1025, 4096};
    EXPECT_TRUE(office::Sheet::BlockFits(fits));
    EXPECT_FALSE(office::Sheet::BlockFits(over));
    EXPECT_FALSE(office::Sheet::BlockFits({1, 1, 65536, 16384}));

    // Two cells, far apart: the sheet holds little, the block it spans is a billion cells.
    auto book = NewBook();
    book->At(1)->SetName("S");
    book->At(1)->SetCell(1, 1, "a");
    book->At(1)->SetCell(65536, 16384, "b");
    EXPECT_TRUE(book->At(1)->Block(book->At(1)->UsedRange()).empty());
    CExcelBook excel;
    excel.Attach(book);
    office::Rows rows{{"kept"}};
    // A block too large to build makes the read fail, and the caller's rows stay as they were. The
    // used range can still be asked for, since it needs no block.
    EXPECT_FALSE(excel.ReadCells("S", rows));
    EXPECT_EQ(rows, (office::Rows{{"kept"}}));
    EXPECT_EQ(excel.GetUsedRange("S"), (office::CellRange{1, 1, 65536, 16384}));
}
