/*
 * Tests the reading and writing of .xlsx workbooks: cell kinds, number formats, dates, hidden
 * rows, merged blocks, escapes, limits and refusals. The workbooks come from fixture files, from
 * the few parts of OneSheet or from a testbook::BookSpec; Package turns parts into bytes, which go
 * to ReadXlsxBytes for a whole workbook or to an XlsxReader, which opens first and then reads
 * sheet by sheet. Writer tests write into a TempFolder and read the file back. Workbook::At counts
 * sheets from 1 but XlsxReader from 0; rows and columns count from 1 in both.
 */
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"
#include "tests/platform/office/TestWorkbook.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// VELM_FIXTURES_DIR has to be defined when the tests are compiled; the files used here lie in its
// import folder.
std::string Fixture(const std::string& name) {
    return std::string(VELM_FIXTURES_DIR) + "/import/" + name;
}

// A folder that lives as long as the object. Each test that writes files has its own, so names do
// not clash, and the destructor removes everything even when an ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velm-office-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // An empty name gives the folder itself with a slash at the end, which the count of leftover
    // files below makes use of.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

using testbook::Package;

// A package of workbook, relationships and one sheet, without styles or shared strings. sheetData
// goes in as it stands, so a test can place broken XML there. Callers rely on the order of the
// parts: parts[0] is the workbook and parts.back() the sheet.
std::vector<std::pair<std::string, std::string>> OneSheet(const std::string& sheetData) {
    return {
        {"xl/workbook.xml", R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
            xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
            <sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
            <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
             Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + sheetData +
             "</sheetData></worksheet>"},
    };
}

} // namespace

// Both files hold the same table and must give the same cells, however each of them stores its
// strings. The sheet's name and the date cell are checked for one of them alone.
TEST(XlsxReader, ReadsTheWorkbookOfEitherMaker) {
    for (const char* name : {"persons_libxlsxwriter.xlsx", "persons_calc.xlsx"}) {
        office::Workbook book;
        const office::XlsxReadResult result = office::ReadXlsxFile(Fixture(name), book);
        ASSERT_TRUE(result.ok) << name << ": " << result.error;
        ASSERT_EQ(book.Count(), 1u) << name;
        const office::Sheet& sheet = *book.At(1);
        // A CellRange is first row, first column, number of rows, number of columns: here eight
        // rows by twenty-two columns from A1. The last two numbers are counts, not the last cell.
        EXPECT_EQ(sheet.UsedRange(), (office::CellRange{1, 1, 8, 22})) << name;
        EXPECT_EQ(sheet.Cell(1, 22), "密码") << name;
        EXPECT_EQ(sheet.Cell(2, 1), "纪检一室") << name;
        // Eighteen digits are more than a double is sure to keep, so the number must come through
        // as a text.
        EXPECT_EQ(sheet.Cell(3, 3), "110101196304121234") << name;
        EXPECT_EQ(sheet.Cell(3, 20), "13800138000") << name;
        EXPECT_EQ(sheet.Cell(3, 11), "1985.07") << name;
        EXPECT_EQ(sheet.Cell(8, 18), "O'Brien #BZ#") << name;
    }
    office::Workbook calc;
    ASSERT_TRUE(office::ReadXlsxFile(Fixture("persons_calc.xlsx"), calc).ok);
    EXPECT_EQ(calc.At(1)->Name(), "persons");
    EXPECT_EQ(calc.At(1)->Cell(3, 6), "1963-04-12"); // a date cell
}

// Row 1 has a cell for each way of storing a value: inline string, boolean, error, the stored text
// of a formula, and plain numbers. The second row and its cells carry no references, so their
// places follow from their order.
TEST(XlsxReader, CellKinds) {
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxBytes(Package(OneSheet(
                                          R"(<row r="1"><c r="A1" t="inlineStr"><is><t>in</t></is></c>
            <c r="B1" t="b"><v>1</v></c><c r="C1" t="e"><v>#N/A</v></c><c r="D1" t="str"><f>A1</f><v>calc</v></c>
            <c r="E1"><v>1.5E-7</v></c><c r="F1"><v>-3</v></c><c r="G1"><v>1E+20</v></c></row>
            <row><c><v>7</v></c><c><v>8</v></c></row>)")),
                                      book)
                    .ok);
    const office::Sheet& s = *book.At(1);
    // A small number is written out, 1.5E-7 as 0.00000015, while 1E+20 has more than fifteen
    // digits before the point and keeps its exponent.
    const office::Row expected = {"in", "TRUE", "#N/A", "calc", "0.00000015", "-3", "1E+20"};
    EXPECT_EQ(s.Block({1, 1, 1, 7}).front(), expected);
    EXPECT_EQ(s.Cell(2, 1), "7"); // rows and cells without references follow the ones before
    EXPECT_EQ(s.Cell(2, 2), "8");
    // What the sheet shows of a boolean or an error is no value typed: such cells are marked.
    EXPECT_EQ(s.Flaws(), (office::CellFlaws{{{1, 2}, office::CellFlaw::Boolean}, {{1, 3}, office::CellFlaw::Error}}));
}

// A1 has no v element, and B1 is typed as a string but has none either, so both count as without a
// result. C1 and D1 have one and read as plain values without a mark.
TEST(XlsxReader, FormulasWithoutAResultAreMarkedAndOnesWithAResultRead) {
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxBytes(Package(OneSheet(R"(<row r="1"><c r="A1"><f>B1*2</f></c>
            <c r="B1" t="str"><f>C1</f></c><c r="C1"><f>1+1</f><v>2</v></c><c r="D1" t="str"><f>"a"</f><v>a</v></c>
            <c r="E1" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>)")),
                                      book)
                    .ok);
    const office::Sheet& s = *book.At(1);
    // A formula without a result shows its formula.
    EXPECT_EQ(s.Block({1, 1, 1, 5}).front(), (office::Row{"=B1*2", "=C1", "2", "a", "#DIV/0!"}));
    EXPECT_EQ(s.Flaws(), (office::CellFlaws{{{1, 1}, office::CellFlaw::NoResult},
                                            {{1, 2}, office::CellFlaw::NoResult},
                                            {{1, 5}, office::CellFlaw::Error}}));
    // A cell written over is no longer flawed; the marks move with inserted and deleted rows.
    office::Sheet sheet = s;
    // Two rows go in above row 1, so the marks move to row 3. Writing A3 clears its mark, and
    // deleting one row brings the other two marks to row 2.
    sheet.InsertRows(1, 2);
    EXPECT_EQ(sheet.Flaw(3, 1), office::CellFlaw::NoResult);
    sheet.SetCell(3, 1, "4");
    sheet.DeleteRows(1, 1);
    EXPECT_EQ(sheet.Flaws(),
              (office::CellFlaws{{{2, 2}, office::CellFlaw::NoResult}, {{2, 5}, office::CellFlaw::Error}}));
}

// What the clerk does not see is known: hidden columns and rows. The sheet the workbook opens on is told. A
// workbook that has its formulas calculated on load keeps placeholders, not results; a formula that is an
// error value is that value.
TEST(XlsxReader, HiddenColumnsAndRowsTheOpeningSheetAndResultsLeftToBeCalculated) {
    // Sheet B carries everything under test. A stands before it so that the opening sheet is not
    // simply the first one.
    testbook::BookSpec spec;
    spec.sheets = {{"A", testbook::TextRow(1, {"x"})},
                   {"B",
                    testbook::TextRow(1, {"a", "b", "c", "d"}) +
                        R"(<row r="2" hidden="1"><c r="A2"><v>1</v></c></row>)" +
                        R"(<row r="3"><c r="A3"><f>A2+1</f><v>0</v></c><c r="B3" t="str"><f>#N/A</f><v>#N/A</v></c>)"
                        R"(<c r="C3" t="b"><f>A2&gt;0</f><v>1</v></c></row>)",
                    "", "", R"(<cols><col min="2" max="3" hidden="1"/><col min="4" max="4" width="9"/></cols>)"}};
    spec.activeTab = 1;
    // The same sheet is read twice and just fullCalcOnLoad differs. The stored 0 of A3 and 1 of C3
    // are results in the first pass and placeholders in the second.
    for (const bool fullCalcOnLoad : {false, true}) {
        SCOPED_TRACE(fullCalcOnLoad);
        spec.fullCalcOnLoad = fullCalcOnLoad;
        const std::vector<std::uint8_t> bytes = Package(testbook::Book(spec));
        office::XlsxReader reader;
        ASSERT_TRUE(reader.OpenBytes(bytes).ok);
        EXPECT_EQ(reader.ActiveSheet(), 1u);
        office::Sheet sheet;
        ASSERT_TRUE(reader.ReadSheet(1, sheet).ok);
        // The first col element spans columns 2 to 3. The second gives a width and no hidden
        // attribute, so column 4 stays visible.
        EXPECT_EQ((std::vector<bool>{sheet.ColumnHidden(1), sheet.ColumnHidden(2), sheet.ColumnHidden(3),
                                     sheet.ColumnHidden(4)}),
                  (std::vector<bool>{false, true, true, false}));
        EXPECT_TRUE(sheet.RowHidden(2));
        EXPECT_FALSE(sheet.RowHidden(3));
        EXPECT_EQ(sheet.Cell(3, 2), "#N/A");
        // This holds in both passes: the formula is itself #N/A, so the error is known without
        // calculating, although the cell is stored as a string.
        EXPECT_EQ(sheet.Flaw(3, 2), office::CellFlaw::Error);
        if (fullCalcOnLoad) {
            EXPECT_EQ(sheet.Cell(3, 1), "=A2+1");
            EXPECT_EQ(sheet.Flaw(3, 1), office::CellFlaw::NoResult);
            EXPECT_EQ(sheet.Flaw(3, 3), office::CellFlaw::NoResult);
        } else {
            EXPECT_EQ(sheet.Cell(3, 1), "0");
            EXPECT_EQ(sheet.Flaw(3, 1), office::CellFlaw::None);
            EXPECT_EQ(sheet.Flaw(3, 3), office::CellFlaw::Boolean);
        }
    }
}

// A refused read must leave the target as it was, so a reader may change the caller's workbook
// only after everything has been read without error.
TEST(XlsxReader, RefusesWithoutTouchingTheWorkbook) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Limits are probed just past their edge: row 1048577 is one over the last row, XFE one over
    // the last column XFD, and the long text one byte over kMaxTextBytes. The comment runs for 20
    // MiB without its closing mark. The last case has just two cells, but the block from A1 to
    // XFD65536 spans 65536 * 16384 = 1,073,741,824 cells.
    const Case cases[] = {
        {"no zip", {'P', 'K', 3, 4, 0, 0}},
        {"no workbook part", Package({{"a.txt", "x"}})},
        {"row beyond the format",
         Package(OneSheet(R"(<row r="1048577"><c r="A1048577" t="inlineStr"><is><t>x</t></is></c></row>)"))},
        {"column beyond the format", Package(OneSheet(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"))},
        {"entities declared",
         [] {
             // The sheet part, last in the list, is replaced whole because a DOCTYPE has to stand
             // before the root element and OneSheet would put it inside sheetData.
             auto parts = OneSheet("");
             parts.back().second = R"(<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa">]><worksheet><sheetData>
                 <row r="1"><c r="A1" t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>)";
             return Package(parts);
         }()},
        {"cell text over 1 MB", Package(OneSheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                                                 std::string(office::kMaxTextBytes + 1, 'x') + "</t></is></c></row>"))},
        {"an endless comment", Package(OneSheet("<!--" + std::string(20u << 20, 'x')))},
        {"elements nested deep", Package(OneSheet([] {
             std::string deep;
             for (int i = 0; i < 100; ++i) {
                 deep += "<row>";
             }
             return deep;
         }()))},
        {"bad reference", Package(OneSheet(R"(<row r="1"><c r="1A"><v>1</v></c></row>)"))},
        {"sheet not XML", Package(OneSheet("<row"))},
        {"two cells spanning a billion", Package(OneSheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                                          R"(<row r="65536"><c r="XFD65536"><v>2</v></c></row>)"))},
    };
    for (const Case& c : cases) {
        office::Workbook book;
        // A known text in the fresh workbook shows afterwards whether the failed read changed
        // anything.
        book.At(1)->SetCell(1, 1, "before");
        const office::XlsxReadResult result = office::ReadXlsxBytes(c.bytes, book);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(book.At(1)->Cell(1, 1), "before") << c.name;
    }
    office::Workbook book;
    EXPECT_FALSE(office::ReadXlsxFile("/nonexistent/file.xlsx", book).ok);
    // Far cells in many rows span a narrow block and fit the budget: they read.
    std::string rows;
    for (int r = 1; r <= 300; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
    }
    ASSERT_TRUE(office::ReadXlsxBytes(Package(OneSheet(rows)), book).ok);
    // The used range starts at column 16384 and is one column wide, so it holds 300 cells.
    // Measured from A1 it would be 300 * 16384 = 4,915,200.
    EXPECT_EQ(book.At(1)->UsedRange(), (office::CellRange{1, 16384, 300, 1}));
}

TEST(XlsxReader, NumbersAndDates) {
    // As a General cell shows them: fifteen significant digits, an exponent where digits were lost.
    const std::pair<double, const char*> numbers[] = {
        {13800138000, "13800138000"},
        {1985.07, "1985.07"},
        {0.1, "0.1"},
        {-3, "-3"},
        {0, "0"},
        {2.5e-9, "0.0000000025"},
        {0.1 + 0.2, "0.3"},
        {110101900101123, "110101900101123"}, // a 15-digit identity-card number keeps every digit
        {999999999999999, "999999999999999"},
        {110101199001011234.0, "1.10101199001011E+17"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {-1e20, "-1E+20"},
    };
    // Each text is checked for its digits and for whether it counts as a number that lost some. In
    // this table those are the values from 1e15 on, taken without their sign: sixteen digits or
    // more do not fit the fifteen shown.
    for (const auto& [value, text] : numbers) {
        EXPECT_EQ(office::NumberText(value), text);
        EXPECT_EQ(office::IsLostDigitsNumber(text), std::fabs(value) >= 1e15) << text;
    }
    // An exponent with no digits before it and a long run of plain digits are both ordinary texts,
    // not shortened numbers.
    EXPECT_FALSE(office::IsLostDigitsNumber("E+17"));
    EXPECT_FALSE(office::IsLostDigitsNumber("110101199001011234"));
    EXPECT_EQ(office::SerialDateText(23113, false), "1963-04-12");
    EXPECT_EQ(office::SerialDateText(1, false), "1900-01-01");
    // The 1900 system counts a 29 February 1900 that never was, as serial 60. So 59 is 28 February
    // and 61 is 1 March, and a plain count of days would be off by one on one side of the gap.
    EXPECT_EQ(office::SerialDateText(59, false), "1900-02-28");
    EXPECT_EQ(office::SerialDateText(61, false), "1900-03-01");
    // The fraction is the time of day, here 18:00, and is dropped from a date.
    EXPECT_EQ(office::SerialDateText(45000.75, false), "2023-03-15");
    EXPECT_EQ(office::SerialDateText(0, true), "1904-01-01");
    // A serial below zero or far too large has no date and gives an empty text, not an error.
    EXPECT_EQ(office::SerialDateText(-1, false), "");
    EXPECT_EQ(office::SerialDateText(1e9, false), "");
    // With an empty code the id alone decides. With a code it is the date letters outside quotes
    // and brackets: the d of "days" is quoted and the d of [Red] stands in brackets, so neither
    // makes a date.
    EXPECT_TRUE(office::IsDateFormat(14, ""));
    EXPECT_TRUE(office::IsDateFormat(31, "")); // a built-in Chinese date
    EXPECT_TRUE(office::IsDateFormat(176, "yyyy\"年\"m\"月\"d\"日\""));
    EXPECT_FALSE(office::IsDateFormat(176, "0.00\"days\""));
    EXPECT_FALSE(office::IsDateFormat(176, "[Red]0.00"));
    EXPECT_FALSE(office::IsDateFormat(49, "@"));
}

// Rows may differ in length or be empty: the third has no cells and reads back as three empty
// texts. 0012 and 1E5 must keep their form, so they have to be stored as texts; as numbers they
// would come back changed.
TEST(XlsxWriter, WrittenRowsReadBackAsTexts) {
    TempFolder folder;
    const office::Rows rows = {{"姓名", "备注", "未导入原因"}, {"张三", "", "O'Brien #BZ#"}, {}, {"", "0012", "1E5"}};
    std::string error;
    ASSERT_TRUE(office::WriteXlsx(folder.File("out.xlsx"), "基本情况表", rows, error)) << error;
    // Nothing is left beside the workbook.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("")), {}), 1);
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder.File("out.xlsx"), book).ok);
    EXPECT_EQ(book.At(1)->Name(), "基本情况表");
    EXPECT_EQ(book.At(1)->Block({1, 1, 4, 3}),
              (office::Rows{
                  {"姓名", "备注", "未导入原因"}, {"张三", "", "O'Brien #BZ#"}, {"", "", ""}, {"", "0012", "1E5"}}));
    // The folders on this path do not exist, so the write must report failure by returning false.
    EXPECT_FALSE(office::WriteXlsx(folder.File("no/such/folder.xlsx"), "S", rows, error));
}

// Flawed cells are written as what they were read, so that they read back flawed: a boolean as a boolean,
// an error value as a formula of it, a formula without a result as that formula, still without one.
TEST(XlsxWriter, FlawedCellsAreWrittenAsWhatTheyWereRead) {
    TempFolder folder;
    const office::Rows rows = {{"a", "b", "c", "d"}, {"TRUE", "#DIV/0!", "=B2*2", "#N/A"}};
    // Marks are keyed by row and column from 1, so {2, 1} is the first text of the second row. D2
    // gets no mark although it looks like an error value.
    const office::CellFlaws flaws = {
        {{2, 1}, office::CellFlaw::Boolean}, {{2, 2}, office::CellFlaw::Error}, {{2, 3}, office::CellFlaw::NoResult}};
    std::string error;
    ASSERT_TRUE(office::WriteXlsx(folder.File("out.xlsx"), "S", rows, error, flaws)) << error;
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder.File("out.xlsx"), book).ok);
    EXPECT_EQ(book.At(1)->Block({2, 1, 1, 4}).front(), (office::Row{"TRUE", "#DIV/0!", "=B2*2", "#N/A"}));
    EXPECT_EQ(book.At(1)->Flaws(), (office::CellFlaws{{{2, 1}, office::CellFlaw::Boolean},
                                                      {{2, 2}, office::CellFlaw::Error},
                                                      {{2, 3}, office::CellFlaw::NoResult}}))
        << "the text #N/A typed stays a text";
}

TEST(XlsxReader, StringEscapesAreDecoded) {
    // An escape is one UTF-16 unit as four hexadecimal digits between _x and _. _x005F_ is the
    // underscore itself, and what it yields must not be decoded a second time together with the
    // x0041_ behind it. The pair D83D, DE00 makes 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In the
    // last case G is no hexadecimal digit, 41 is too short and the third lacks its closing
    // underscore, so all three stay.
    const std::pair<const char*, const char*> cases[] = {
        {"a_x000D_b", "a\rb"},
        {"_x005F_x0041_", "_x0041_"}, // a typed escape, kept
        {"_x0041__x4e2d_", "A中"},
        {"_xD83D__xDE00_", "😀"},  // the two halves of a character beyond the first plane
        {"_xD83D_x", "_xD83D_x"}, // a lone half stays as it stands
        {"_x00G1_ _x41_ _x0041", "_x00G1_ _x41_ _x0041"},
    };
    for (const auto& [stored, text] : cases) {
        EXPECT_EQ(office::DecodeEscapes(stored), text) << stored;
    }
    office::Workbook book;
    auto parts = OneSheet(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>x_x000D_y</t></is></c></row>)");
    // No relationship names this part, and it is still expected to be found. Its one item has two
    // runs, which are decoded and joined: a with a carriage return, then b.
    parts.emplace_back("xl/sharedStrings.xml", R"(<sst><si><r><t>a_x000D_</t></r><r><t>b</t></r></si></sst>)");
    ASSERT_TRUE(office::ReadXlsxBytes(Package(parts), book).ok);
    EXPECT_EQ(book.At(1)->Cell(1, 1), "a\rb");
    EXPECT_EQ(book.At(1)->Cell(1, 2), "x\ry");
}

// An XML parser turns a literal carriage return into a line feed, so it has to be stored as an
// escape to survive. A typed text that looks like an escape must then be protected as well, or it
// would be decoded on reading. The underscores of the third text form no escape and must stay as
// they are.
TEST(XlsxWriter, TypedLineBreaksAndEscapesReadBackEqual) {
    TempFolder folder;
    const office::Rows rows = {{"a\r\nb", "_x0041_ and _x000D_", "x_y_x1_"}};
    std::string error;
    ASSERT_TRUE(office::WriteXlsx(folder.File("out.xlsx"), "S", rows, error)) << error;
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder.File("out.xlsx"), book).ok);
    EXPECT_EQ(book.At(1)->Block({1, 1, 1, 3}), rows);
}

TEST(XlsxWriter, CellsAreCutToWhatACellHolds) {
    const std::string emoji = "😀"; // two UTF-16 units
    const std::string han = "中";
    struct Case {
        std::string text;
        std::size_t kept; // bytes
    };
    // The limit counts UTF-16 units, while kept counts UTF-8 bytes. The emoji has two units and
    // four bytes: after kMaxCellChars - 1 letters it would end one unit over and is dropped whole,
    // never split; after kMaxCellChars - 2 it just fits. The last text has kMaxCellChars + 1
    // characters of one unit and three bytes each, of which one goes.
    const Case cases[] = {
        {std::string(office::kMaxCellChars, 'a'), office::kMaxCellChars},
        {std::string(office::kMaxCellChars + 1, 'a'), office::kMaxCellChars},
        {std::string(office::kMaxCellChars - 1, 'a') + emoji, office::kMaxCellChars - 1},
        {std::string(office::kMaxCellChars - 2, 'a') + emoji, office::kMaxCellChars - 2 + 4},
        {[&] {
             std::string t;
             for (std::size_t i = 0; i <= office::kMaxCellChars; ++i) {
                 t += han;
             }
             return t;
         }(),
         office::kMaxCellChars * 3},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // CutToCellLimit shortens its argument in place and returns whether it cut, so it works on
        // a copy and c.text keeps the full length for the comparison.
        EXPECT_EQ(office::CutToCellLimit(text), c.kept < c.text.size()) << c.text.size();
        EXPECT_EQ(text.size(), c.kept);
    }
    TempFolder folder;
    std::string error;
    // The Chinese text, cut to exactly the limit, also has to pass the writer: its bytes are three
    // times the number of characters allowed, which must not count against it.
    EXPECT_TRUE(
        office::WriteXlsx(folder.File("cut.xlsx"), "S", {{std::string(cases[4].text).substr(0, cases[4].kept)}}, error))
        << error;
}

// Numbers as their format shows them: padded, grouped, with fixed decimals; dates, times and what the
// codes do not place (exponents, fractions) as before.
TEST(XlsxReader, NumbersReadAsTheirFormatShowsThem) {
    // An empty code stands for the built-in format of that id. With a code the id is not used, as
    // testbook::Book gives it one of its own.
    struct Case {
        int id;
        const char* code;
        double value;
        const char* shown;
    };
    // In 000 0000 0000 the digits fill the places from the right. Each comma at the end of 0.0,,
    // divides by a thousand, so 1234567 becomes 1.234567 and shows 1.2. _) leaves a space as wide
    // as the bracket. Times are fractions of a day: 0.5 / 24 is half an hour, and 1.5 under [h] is
    // 36 hours. 2.675 as a double lies just below the half, so 2.68 comes from rounding its
    // decimal digits and not its binary value.
    const Case cases[] = {
        {0, "000000", 123, "000123"},
        {0, "0.00", 1.5, "1.50"},
        {0, "0.00", 2.675, "2.68"}, // halves of the shown digits round up, as the sheet shows them
        {0, "#,##0", 1234567, "1,234,567"},
        {0, "#,##0.00", -1234.5, "-1,234.50"},
        {0, "#,##0", 0, "0"},
        {0, "@", 123, "123"},
        {49, "", 13800138000, "13800138000"},
        {1, "", 2.5, "3"},
        {2, "", 0.125, "0.13"},
        {3, "", 1234.4, "1,234"},
        {9, "", 0.5, "50%"},
        {10, "", 0.1234, "12.34%"},
        {0, "000 0000 0000", 13800138000, "138 0013 8000"},
        {0, "\"¥\"#,##0.00", 1234.5, "¥1,234.50"},
        {0, "[$¥-804]#,##0", 12, "¥12"},
        {0, "0.00;(0.00)", -1.5, "(1.50)"},
        {0, "0;-0;\"零\"", 0, "零"},
        {0, "[Red]0.0", 3, "3.0"},
        {0, "#.##", 1.5, "1.5"},
        {0, "0.0,,", 1234567, "1.2"},
        {0, "0_);(0)", 5, "5 "},
        {0, "0", 110101199001011234.0, "1.10101199001011E+17"}, // lost digits stay visible as such
        {0, "0.00E+00", 12345, "12345"},
        {12, "", 0.5, "0.5"},
        {0, "[>100]0;0.0", 5, "5"},
        {0, "General", 0.1, "0.1"},
        {14, "", 23113, "1963-04-12"},
        {0, "yyyy\"年\"m\"月\"", 23113, "1963-04-12"},
        {0, "h:mm", 0.5, "12:00"},
        {0, "hh:mm:ss", 23113.75, "18:00:00"},
        {20, "", 0.25, "06:00"},
        {0, "[h]:mm:ss", 1.5, "36:00:00"},
        {0, "mm:ss", 0.5 / 24, "00:30:00"}, // times read in one form
        {32, "", 0.75, "18:00"},
    };
    std::string cells;
    office::Row shown;
    testbook::BookSpec spec;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Case i has style i + 1 and column i + 1. Formats, cells and shown must grow in step,
        // since the comparison at the end goes by index alone.
        spec.formats.emplace_back(cases[i].id, cases[i].code);
        char value[64];
        // Seventeen significant digits bring every finite double back unchanged, so the reader
        // gets exactly the value of the case.
        std::snprintf(value, sizeof value, "%.17g", cases[i].value);
        cells += testbook::Number(1, static_cast<int>(i) + 1, value, static_cast<int>(i) + 1);
        shown.push_back(cases[i].shown);
    }
    spec.sheets = {{"S", "<row r=\"1\">" + cells + "</row>"}};
    office::Workbook book;
    const office::XlsxReadResult read = office::ReadXlsxBytes(Package(testbook::Book(spec)), book);
    ASSERT_TRUE(read.ok) << read.error;
    // The block is as wide as the table of cases, so got has an entry for each index, also where a
    // cell was read as empty.
    const office::Row got = book.At(1)->Block({1, 1, 1, static_cast<int>(std::size(cases))}).front();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(got[i], shown[i]) << cases[i].id << " " << cases[i].code;
    }
}

// A time of day does not depend on the date system; a date does.
TEST(XlsxReader, TimesReadAsTimesInBothDateSystems) {
    // Serial 1 is the first day of the 1900 system, which counts from 1, but the second day of the
    // 1904 system, which counts from 0. The 0.5 of the other cell is half a day in both.
    for (const bool date1904 : {false, true}) {
        testbook::BookSpec spec;
        spec.date1904 = date1904;
        spec.formats = {{0, "h:mm"}, {14, ""}};
        spec.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>0.5</v></c><c r="B1" s="2"><v>1</v></c></row>)"}};
        office::Workbook book;
        ASSERT_TRUE(office::ReadXlsxBytes(Package(testbook::Book(spec)), book).ok);
        EXPECT_EQ(book.At(1)->Cell(1, 1), "12:00") << date1904;
        EXPECT_EQ(book.At(1)->Cell(1, 2), date1904 ? "1904-01-02" : "1900-01-01");
    }
    // A code with both date and time letters is a date. The letter m has two meanings: beside
    // hours it is minutes, alone it is the month. Quoted letters decide nothing, so "d"@ is no
    // date.
    EXPECT_EQ(office::ClassifyNumberFormat(0, "yyyy/mm/dd hh:mm"), office::FormatKind::Date);
    EXPECT_EQ(office::ClassifyNumberFormat(0, "hh\"时\"mm\"分\""), office::FormatKind::Time);
    EXPECT_EQ(office::ClassifyNumberFormat(0, "m\"月\""), office::FormatKind::Date);
    EXPECT_EQ(office::ClassifyNumberFormat(0, "0.00\"days\""), office::FormatKind::Number);
    EXPECT_EQ(office::ClassifyNumberFormat(0, "\"d\"@"), office::FormatKind::General);
}

// The list of sheets comes first; only the sheet asked for is read, or only its top rows.
TEST(XlsxReader, ReadsOnlyTheSheetAskedFor) {
    testbook::BookSpec spec;
    spec.sheets = {{"填表说明", testbook::TextRow(1, {"说明"})},
                   {"Lists", testbook::TextRow(1, {"男", "女"}), "hidden"},
                   {"基本情况表", testbook::TextRow(1, {"部门", "姓名"}) + testbook::TextRow(2, {"办公室"}) +
                                      testbook::TextRow(30, {"", "张三"})},
                   {"Broken", "<row"}};
    const std::vector<std::uint8_t> bytes = Package(testbook::Book(spec));
    office::XlsxReader reader;
    // Opening succeeds although the fourth sheet is not XML, so a sheet part may not be parsed
    // before it is asked for.
    ASSERT_TRUE(reader.OpenBytes(bytes).ok);
    ASSERT_EQ(reader.Sheets().size(), 4u);
    EXPECT_TRUE(reader.Sheets()[0].visible);
    EXPECT_FALSE(reader.Sheets()[1].visible);
    // Positions count from 0. The hidden sheet is found as well, and by a name in other letter
    // case.
    EXPECT_EQ(reader.FindSheet("基本情况表"), 2u);
    EXPECT_EQ(reader.FindSheet("lists"), 1u);
    EXPECT_FALSE(reader.FindSheet("none"));

    office::Sheet top;
    // Row 30 lies below the twenty rows asked for, so row 2 is the last one used although the
    // sheet goes on.
    ASSERT_TRUE(reader.ReadTopRows(2, top, 20).ok);
    EXPECT_EQ(top.Name(), "基本情况表");
    EXPECT_EQ(top.LastUsedRow(), 2);
    office::Sheet whole;
    ASSERT_TRUE(reader.ReadSheet(2, whole).ok);
    EXPECT_EQ(whole.Cell(30, 2), "张三");
    // A damaged sheet that is not read costs nothing; read, it is refused.
    office::Sheet broken("kept");
    EXPECT_FALSE(reader.ReadSheet(3, broken).ok);
    EXPECT_EQ(broken.Name(), "kept");
    // Rows below the caller's limit are not read; the first of them that holds a cell is told.
    ASSERT_TRUE(reader.ReadSheet(2, whole, 20).ok);
    EXPECT_EQ(whole.LastUsedRow(), 2);
    // LeftOut speaks of the latest read. A30 was never written, its text being empty, so B30 is
    // the one cell listed. The full read that follows sets the row back to 0.
    EXPECT_EQ(reader.LeftOut().row, 30);
    EXPECT_EQ(reader.LeftOut().cells, (std::vector<std::pair<std::string, std::string>>{{"B30", "张三"}}));
    ASSERT_TRUE(reader.ReadSheet(2, whole).ok);
    EXPECT_EQ(reader.LeftOut().row, 0);
}

// One budget covers the workbook: the sheets kept share it; a sheet read and let go gives its part back.
TEST(XlsxReader, OneBudgetCoversTheWorkbook) {
    std::string rows;
    for (int r = 1; r <= 1000; ++r) {
        rows += testbook::TextRow(r, {std::string(100, 'x')});
    }
    testbook::BookSpec spec;
    spec.sheets = {{"A", rows}, {"B", rows}};
    const std::vector<std::uint8_t> bytes = Package(testbook::Book(spec));
    // A sheet holds about 125 KB: one fits 200 KB, two do not.
    office::XlsxReader reader;
    reader.SetBudget(200 * 1024);
    ASSERT_TRUE(reader.OpenBytes(bytes).ok);
    office::Sheet a;
    office::Sheet b;
    ASSERT_TRUE(reader.ReadSheet(0, a).ok);
    ASSERT_TRUE(reader.ReadSheet(1, b).ok) << "the first sheet was let go";
    // Until now a new read took over the share of the one before. Keeping B makes its share
    // permanent, so reading A again needs about 250 KB in all and passes the 200 KB. That the
    // variable a still holds its cells does not matter: it is the reader that counts, not the
    // sheets.
    reader.KeepLastRead();
    const office::XlsxReadResult over = reader.ReadSheet(0, a);
    EXPECT_FALSE(over.ok);
    // The message names the budget in whole megabytes, and 200 KB comes out as 0.
    EXPECT_EQ(over.cause, "工作簿的内容超过0 MB");
    EXPECT_EQ(a.Cell(1000, 1), std::string(100, 'x')) << "the refused read left the sheet as it was";
}

namespace {

// Runs the work in a child process whose address space is limited to 1 GiB, as a small machine or a
// 32-bit program has it; the child's exit code, or -1 when it did not end by itself (an abort).
int UnderOneGiB(const std::function<int()>& work) {
    // The limit belongs in a child because an ordinary process cannot raise a hard limit again
    // once it is lowered, and because an abort then ends the child and not the test run.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{1ull << 30, 1ull << 30};
        setrlimit(RLIMIT_AS, &limit);
        // _exit skips the exit handlers and does not flush the output buffers copied from the
        // parent, which could print test output twice. The exit code is all that comes back: a
        // failed EXPECT inside the child would not be known to the parent.
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Small files that would expand to gigabytes: one long shared string named from every cell, many empty
// string items, one part of a wide used range listed as 256 sheets. Each is refused or read within the
// budget, never aborted, also where the address space is small.
TEST(XlsxReader, SmallFilesThatExpandAreRefusedOrReadWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    // The file stores the string once. Copied into each of the 16,000 cells, one of 1,000,000
    // bytes would take 16 GB.
    auto sharedByEveryCell = [](std::size_t stringBytes) {
        std::string cells;
        for (int r = 1; r <= 16000; ++r) {
            cells +=
                "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
        }
        auto parts = OneSheet(cells);
        parts.emplace_back("xl/sharedStrings.xml", "<sst><si><t>" + std::string(stringBytes, 'x') + "</t></si></sst>");
        return parts;
    };
    // The cell names index 99999, the last item, so the whole list has to be read to resolve it.
    auto emptyItems = [] {
        std::string items;
        for (int i = 0; i < 100000; ++i) {
            items += "<si/>";
        }
        auto parts = OneSheet(R"(<row r="1"><c r="A1" t="s"><v>99999</v></c></row>)");
        parts.emplace_back("xl/sharedStrings.xml", "<sst>" + items + "</sst>");
        return parts;
    };
    auto wideRangeAsSheets = [] {
        // Each row's one cell far out: a used range of 4,194,304 cells per listing.
        std::string rows;
        for (int r = 1; r <= 256; ++r) {
            rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
        }
        std::string list;
        // All 256 entries name rId1, so a single sheet part in the file is read as 256 sheets,
        // each with its own share of the budget.
        for (int i = 1; i <= 256; ++i) {
            list += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
        }
        auto parts = OneSheet(R"(<dimension ref="A1:XFD1048576"/>)" + rows);
        // The workbook part comes first in OneSheet; the long list takes the place of its single
        // sheet.
        parts[0].second = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
            xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
                          list + "</sheets></workbook>";
        return parts;
    };
    struct Case {
        const char* name;
        testbook::Parts parts;
        bool reads;
        const char* cause;
    };
    // The first string is over the limit for the text of one cell and is refused for that. The
    // second is under it and is stopped by the budget of the whole workbook, hence another cause.
    // A case that reads has an empty cause.
    const Case cases[] = {
        {"4 MiB string named by 16,000 cells", sharedByEveryCell(4u << 20), false, "单元格文字超过1 MB"},
        {"1 MB string named by 16,000 cells", sharedByEveryCell(1000000), false, "工作簿的内容超过256 MB"},
        {"100,000 empty string items", emptyItems(), true, ""},
        {"a wide range listed as 256 sheets", wideRangeAsSheets(), false, "工作簿的内容超过256 MB"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = Package(c.parts);
        // Long runs of the same bytes compress to very little, so the size of the file says
        // nothing about the memory its contents would take.
        EXPECT_LT(bytes.size(), 128u * 1024u) << c.name << ": a small file";
        const int exit = UnderOneGiB([&] {
            office::Workbook book;
            const office::XlsxReadResult whole = office::ReadXlsxBytes(bytes, book);
            // The import's road: the top rows of each sheet, then one sheet.
            office::XlsxReader reader;
            if (reader.OpenBytes(bytes).ok) {
                for (std::size_t i = 0; i < reader.Sheets().size(); ++i) {
                    office::Sheet top;
                    if (!reader.ReadTopRows(i, top, 20).ok) {
                        continue; // refused is as good as read here: what counts is that it ends
                    }
                }
            }
            // 0 stands for the expected outcome and 2 for another one. An abort, also one from an
            // exception that nobody caught, arrives as -1 from UnderOneGiB, so the failures can be
            // told apart.
            return whole.ok == c.reads && whole.cause == c.cause ? 0 : 2;
        });
        EXPECT_EQ(exit, 0) << c.name;
    }
}

// Merged blocks and the totals rows of the sheet's tables are read with the cells; a look at the top rows and a
// sheet without tables read none; a damaged table part refuses the sheet as a damaged sheet part would.
TEST(XlsxReader, MergedBlocksAndTableTotalsAreRead) {
    testbook::BookSpec spec;
    // There are five mergeCell elements under a count of 3, among them a single cell, a block past
    // the last row, one that runs backwards and one that is no reference. The elements themselves
    // have to be judged, not the count.
    spec.sheets = {{"S",
                    testbook::TextRow(1, {"部门", "姓名"}) + testbook::TextRow(2, {"一室", "张三"}) +
                        testbook::TextRow(3, {"", "李四"}) + testbook::TextRow(4, {"汇总", "2"}),
                    "",
                    R"(<mergeCells count="3"><mergeCell ref="A2:A3"/><mergeCell ref="B9"/>)"
                    R"(<mergeCell ref="A5:XFD1048577"/><mergeCell ref="C2:A1"/><mergeCell ref="x"/></mergeCells>)",
                    "", testbook::TableOver("A1:B4", 1)}};
    const std::vector<std::uint8_t> bytes = Package(testbook::Book(spec));
    office::XlsxReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes).ok);
    office::Sheet sheet;
    ASSERT_TRUE(reader.ReadSheet(0, sheet).ok);
    // A2:A3 becomes {2, 1, 2, 1}: two rows, one column. A5:XFD1048577 is cut at row 1048576, which
    // leaves 1048576 - 5 + 1 = 1048572 rows. C2:A1 and x are the two passed over.
    EXPECT_EQ(sheet.Merges(), (std::vector<office::CellRange>{{2, 1, 2, 1}, {9, 2, 1, 1}, {5, 1, 1048572, 16384}}))
        << "blocks that name no cells are passed over; rows beyond the format are cut";
    // The table covers A1:B4 and has one totals row, its last: row 4, two columns wide.
    EXPECT_EQ(sheet.TableTotals(), (std::vector<office::CellRange>{{4, 1, 1, 2}}));
    office::Sheet top;
    ASSERT_TRUE(reader.ReadTopRows(0, top, 2).ok);
    EXPECT_TRUE(top.Merges().empty());

    // A fresh set of parts, in which the table part is found by name and replaced by a tag that
    // breaks off. The sheet part stays as it was, so a refusal can come from the table alone.
    auto parts = testbook::Book(spec);
    for (auto& [name, bytes] : parts) {
        if (name == "xl/tables/table1.xml") {
            bytes = "<table ref=";
        }
    }
    const std::vector<std::uint8_t> damagedBytes = Package(parts);
    office::XlsxReader damaged;
    // Opening still succeeds, as the table is not parsed before its sheet is read.
    ASSERT_TRUE(damaged.OpenBytes(damagedBytes).ok);
    const office::XlsxReadResult read = damaged.ReadSheet(0, sheet);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.cause, "文件不是.xlsx工作簿，或已损坏");
}
