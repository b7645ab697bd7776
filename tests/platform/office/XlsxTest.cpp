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
    const office::Row expected = {"in", "TRUE", "#N/A", "calc", "0.00000015", "-3", "100000000000000000000"};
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
    const std::pair<double, const char*> numbers[] = {
        {13800138000, "13800138000"}, {1985.07, "1985.07"}, {0.1, "0.1"}, {-3, "-3"}, {0, "0"},
        {2.5e-9, "0.0000000025"}};
    for (const auto& [value, text] : numbers) {
        EXPECT_EQ(office::NumberText(value), text);
    }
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
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.xlsx.part")));
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder.File("out.xlsx"), book).ok);
    EXPECT_EQ(book.At(1)->Name(), "基本情况表");
    EXPECT_EQ(book.At(1)->Block({1, 1, 4, 3}),
              (office::Rows{
                  {"姓名", "备注", "未导入原因"}, {"张三", "", "O'Brien #BZ#"}, {"", "", ""}, {"", "0012", "1E5"}}));
    EXPECT_FALSE(office::WriteXlsx(folder.File("no/such/folder.xlsx"), "S", rows, error));
}
