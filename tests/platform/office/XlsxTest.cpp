#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <filesystem>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VELM_FIXTURES_DIR) + "/import/" + name;
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/velm-office-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// An .xlsx package of the given parts, made in memory.
std::vector<std::uint8_t> Package(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : parts) {
        void* copy = malloc(bytes.size() + 1);
        memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* s = zip_source_buffer(zip, copy, bytes.size(), 1);
        zip_file_add(zip, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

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

TEST(XlsxReader, ReadsTheWorkbookOfEitherMaker) {
    for (const char* name : {"persons_libxlsxwriter.xlsx", "persons_calc.xlsx"}) {
        office::Workbook book;
        const office::XlsxReadResult result = office::ReadXlsxFile(Fixture(name), book);
        ASSERT_TRUE(result.ok) << name << ": " << result.error;
        ASSERT_EQ(book.Count(), 1u) << name;
        const office::Sheet& sheet = *book.At(1);
        EXPECT_EQ(sheet.UsedRange(), (office::CellRange{1, 1, 8, 22})) << name;
        EXPECT_EQ(sheet.Cell(1, 22), "密码") << name;
        EXPECT_EQ(sheet.Cell(2, 1), "纪检一室") << name;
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
    const office::Row expected = {"in", "TRUE", "#N/A", "calc", "0.00000015", "-3", "1E+20"};
    EXPECT_EQ(s.Block({1, 1, 1, 7}).front(), expected);
    EXPECT_EQ(s.Cell(2, 1), "7"); // rows and cells without references follow the ones before
    EXPECT_EQ(s.Cell(2, 2), "8");
}

TEST(XlsxReader, RefusesWithoutTouchingTheWorkbook) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::string bigRow(office::kMaxPartBytes + 1, ' ');
    const Case cases[] = {
        {"no zip", {'P', 'K', 3, 4, 0, 0}},
        {"no workbook part", Package({{"a.txt", "x"}})},
        {"row beyond the limit",
         Package(OneSheet(R"(<row r="65537"><c r="A65537" t="inlineStr"><is><t>x</t></is></c></row>)"))},
        {"bad reference", Package(OneSheet(R"(<row r="1"><c r="1A"><v>1</v></c></row>)"))},
        {"sheet not XML", Package(OneSheet("<row"))},
        {"far cells in many rows",
         [] {
             std::string rows;
             for (int r = 1; r <= 300; ++r) {
                 rows +=
                     "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
             }
             return Package(OneSheet(rows));
         }()},
        {"two cells spanning a billion", Package(OneSheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                                          R"(<row r="65536"><c r="XFD65536"><v>2</v></c></row>)"))},
        {"part over 64 MiB",
         [&] {
             auto parts = OneSheet("");
             parts.back().second += bigRow;
             return Package(parts);
         }()},
    };
    for (const Case& c : cases) {
        office::Workbook book;
        book.At(1)->SetCell(1, 1, "before");
        const office::XlsxReadResult result = office::ReadXlsxBytes(c.bytes, book);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(book.At(1)->Cell(1, 1), "before") << c.name;
    }
    office::Workbook book;
    EXPECT_FALSE(office::ReadXlsxFile("/nonexistent/file.xlsx", book).ok);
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
    for (const auto& [value, text] : numbers) {
        EXPECT_EQ(office::NumberText(value), text);
        EXPECT_EQ(office::IsLostDigitsNumber(text), std::fabs(value) >= 1e15) << text;
    }
    EXPECT_FALSE(office::IsLostDigitsNumber("E+17"));
    EXPECT_FALSE(office::IsLostDigitsNumber("110101199001011234"));
    EXPECT_EQ(office::SerialDateText(23113, false), "1963-04-12");
    EXPECT_EQ(office::SerialDateText(1, false), "1900-01-01");
    EXPECT_EQ(office::SerialDateText(59, false), "1900-02-28");
    EXPECT_EQ(office::SerialDateText(61, false), "1900-03-01");
    EXPECT_EQ(office::SerialDateText(45000.75, false), "2023-03-15");
    EXPECT_EQ(office::SerialDateText(0, true), "1904-01-01");
    EXPECT_EQ(office::SerialDateText(-1, false), "");
    EXPECT_EQ(office::SerialDateText(1e9, false), "");
    EXPECT_TRUE(office::IsDateFormat(14, ""));
    EXPECT_TRUE(office::IsDateFormat(31, "")); // a built-in Chinese date
    EXPECT_TRUE(office::IsDateFormat(176, "yyyy\"年\"m\"月\"d\"日\""));
    EXPECT_FALSE(office::IsDateFormat(176, "0.00\"days\""));
    EXPECT_FALSE(office::IsDateFormat(176, "[Red]0.00"));
    EXPECT_FALSE(office::IsDateFormat(49, "@"));
}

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
    EXPECT_FALSE(office::WriteXlsx(folder.File("no/such/folder.xlsx"), "S", rows, error));
}

TEST(XlsxReader, StringEscapesAreDecoded) {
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
    parts.emplace_back("xl/sharedStrings.xml", R"(<sst><si><r><t>a_x000D_</t></r><r><t>b</t></r></si></sst>)");
    ASSERT_TRUE(office::ReadXlsxBytes(Package(parts), book).ok);
    EXPECT_EQ(book.At(1)->Cell(1, 1), "a\rb");
    EXPECT_EQ(book.At(1)->Cell(1, 2), "x\ry");
}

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
        EXPECT_EQ(office::CutToCellLimit(text), c.kept < c.text.size()) << c.text.size();
        EXPECT_EQ(text.size(), c.kept);
    }
    TempFolder folder;
    std::string error;
    EXPECT_TRUE(
        office::WriteXlsx(folder.File("cut.xlsx"), "S", {{std::string(cases[4].text).substr(0, cases[4].kept)}}, error))
        << error;
}

// Small files that expand to gigabytes: one long shared string named from every cell, one large sheet part
// listed as many sheets, and more sheets than a workbook may hold. Each is refused at once, with its cause.
TEST(XlsxReader, RefusesWhatAWorkbookExpandsTo) {
    auto sharedByEveryCell = [] {
        std::string cells;
        for (int r = 1; r <= 16000; ++r) {
            cells +=
                "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
        }
        auto parts = OneSheet(cells);
        parts.emplace_back("xl/sharedStrings.xml", "<sst><si><t>" + std::string(4u << 20, 'x') + "</t></si></sst>");
        return parts;
    };
    auto listedAsSheets = [](int sheets, std::size_t partBytes) {
        std::string list;
        for (int i = 1; i <= sheets; ++i) {
            list += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
        }
        auto parts = OneSheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + std::string(partBytes, ' '));
        parts[0].second = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
            xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
                          list + "</sheets></workbook>";
        return parts;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parts;
        const char* cause;
    };
    const Case cases[] = {
        {"4 MiB string named by 16,000 cells", sharedByEveryCell(), "单元格文字合计超过64 MB"},
        {"4 MB sheet part listed as 40 sheets", listedAsSheets(40, 4u << 20), "工作表数据合计超过128 MB"},
        {"257 sheets", listedAsSheets(257, 0), "工作表超过256个"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = Package(c.parts);
        EXPECT_LT(bytes.size(), 256u * 1024u) << c.name << ": a small file";
        office::Workbook book;
        const office::XlsxReadResult result = office::ReadXlsxBytes(bytes, book);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.cause, c.cause) << c.name;
    }
    // Within the bounds the same shapes read.
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxBytes(Package(listedAsSheets(256, 1000)), book).ok);
    EXPECT_EQ(book.Count(), 256u);
    EXPECT_EQ(book.At(256)->Cell(1, 1), "1");
}
