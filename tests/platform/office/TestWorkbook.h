/*
 * Builds complete .xlsx packages in memory from short descriptions, so that a test can state its
 * cells, styles and sheets in a few lines. The cell helpers produce XML text, which a SheetSpec
 * carries as the inside of its sheetData; a BookSpec gathers the sheets with the settings of the
 * workbook; Book turns that into named parts and Package zips them into bytes. Because the last
 * two steps are apart, a test can alter or add parts in between. Sheet names, format codes and the
 * texts of inline strings are escaped, while the other string fields go into the XML as they stand
 * and must already be markup.
 */
#pragma once

// Small .xlsx workbooks made by the tests themselves, as simple writers make them: one part per sheet,
// strings inline, number formats of their own.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testbook {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip package of the parts, made in memory.
inline std::vector<std::uint8_t> Package(const Parts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a memory buffer managed by libzip. It starts empty, and
    // ZIP_TRUNCATE below has libzip start a new archive instead of looking for one in the source.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's reference to the source. This extra reference keeps the
    // buffer alive so that the finished bytes can be read afterwards; zip_source_free at the end
    // drops it.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : parts) {
        // libzip reads the data at zip_close, so each part gets memory that lasts until then. The
        // extra byte keeps the request above zero for an empty part, where malloc(0) may return
        // null.
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        // The last argument hands the copy over to libzip, which frees it; a free here as well
        // would be a double free.
        zip_source_t* s = zip_source_buffer(zip, copy, bytes.size(), 1);
        // With this flag a name given twice replaces the earlier entry, so the last part of that
        // name wins.
        zip_file_add(zip, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The entries are compressed and written here, not in zip_file_add, so the buffer holds no
    // finished archive before this call.
    zip_close(zip);
    zip_source_open(buffer);
    // The size is the position after seeking to the end; the second seek goes back to the start,
    // or the read would find nothing.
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

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces characters that would open markup or end an attribute value in double quotes. It goes
// byte by byte, which suits UTF-8: no byte of a Chinese character equals one of these ASCII
// characters, so such texts pass unchanged.
inline std::string Escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Base 26 without a zero digit, hence the c - 1 in both places. 28 gives 27 % 26 = 1, 'B', then 27
// / 26 = 1, 'A', so AB. 26 gives 'Z' and then 25 / 26 = 0, which ends the loop. Columns count from
// 1; 0 yields no letters.
inline std::string ColumnLetters(int column) {
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

inline std::string Ref(int row, int column) {
    return ColumnLetters(column) + std::to_string(row);
}

// Cells of a row: an inline string, or any cell element written out.
inline std::string Text(int row, int column, const std::string& text) {
    return "<c r=\"" + Ref(row, column) + "\" t=\"inlineStr\"><is><t>" + Escaped(text) + "</t></is></c>";
}
// Style 0 leaves the attribute out, and the cell then has the first style of the workbook. The
// value is put in unescaped, just as the sheet is to store it.
inline std::string Number(int row, int column, const std::string& value, int style = 0) {
    return "<c r=\"" + Ref(row, column) + "\"" + (style > 0 ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" +
           value + "</v></c>";
}
// A row of inline strings from column 1 on; empty texts are left out.
inline std::string TextRow(int row, const std::vector<std::string>& texts) {
    std::string cells;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        // A text left out still takes up its column: {"", "x"} on row 30 writes B30 alone.
        if (!texts[c].empty()) {
            cells += Text(row, static_cast<int>(c) + 1, texts[c]);
        }
    }
    return "<row r=\"" + std::to_string(row) + "\">" + cells + "</row>";
}

// The constructor's order is not the order in the document: state and after come ahead of before,
// so a sheet that needs just its columns described passes two empty strings first.
struct SheetSpec {
    SheetSpec(std::string name, std::string data, std::string state = {}, std::string after = {},
              std::string before = {}, std::string table = {})
        : name(std::move(name)), data(std::move(data)), state(std::move(state)), after(std::move(after)),
          before(std::move(before)), table(std::move(table)) {}

    std::string name;
    std::string data;   // what stands inside sheetData
    std::string state;  // "", "hidden" or "veryHidden"
    std::string after;  // what follows sheetData (merged cells)
    std::string before; // what precedes sheetData (the columns' widths and hidden columns)
    std::string table;  // the attributes of a table part over the sheet's cells ("ref=... totalsRowCount=..."), or none
};

// The attributes of a table over the block, with its totals rows.
inline std::string TableOver(const std::string& ref, int totalsRows) {
    // ref takes in the totals rows, which are its last ones: A1:B4 with one totals row has it in
    // row 4.
    return "id=\"1\" name=\"表1\" displayName=\"表1\" ref=\"" + ref + "\"" +
           (totalsRows > 0 ? " totalsRowCount=\"" + std::to_string(totalsRows) + "\"" : std::string());
}

// Style numbers follow from the position in formats: the entry at index i is used by cells with
// style i + 1.
struct BookSpec {
    BookSpec(std::vector<SheetSpec> sheets = {}, std::vector<std::pair<int, std::string>> formats = {})
        : sheets(std::move(sheets)), formats(std::move(formats)) {}

    std::vector<SheetSpec> sheets;
    // The number formats of cell styles 1, 2, ...: a built-in id with no code, or a code of its own.
    std::vector<std::pair<int, std::string>> formats;
    bool date1904 = false;
    std::string sharedStrings; // the sst part's items, or none
    int activeTab = 0;         // the sheet the workbook opens on, from 0
    bool fullCalcOnLoad = false;
};

inline Parts Book(const BookSpec& spec) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string list;
    std::string rels;
    Parts parts;
    for (std::size_t i = 0; i < spec.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const SheetSpec& s = spec.sheets[i];
        list += "<sheet name=\"" + Escaped(s.name) + "\" sheetId=\"" + n + "\"" +
                (s.state.empty() ? "" : " state=\"" + s.state + "\"") + " r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        std::string tables;
        if (!s.table.empty()) {
            // As the spreadsheet programs write a table: a part of its own, named by the sheet's relationships.
            tables = "<tableParts count=\"1\"><tablePart r:id=\"rIdTable\"/></tableParts>";
            // Relationship ids count within one part, so each sheet can use rIdTable in its own
            // relationships. The target is relative to xl/worksheets, hence the step up.
            parts.emplace_back("xl/worksheets/_rels/sheet" + n + ".xml.rels",
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rIdTable\" Type=\"" +
                                   rel + "/table\" Target=\"../tables/table" + n + ".xml\"/></Relationships>");
            parts.emplace_back("xl/tables/table" + n + ".xml",
                               "<table xmlns=\"" + main + "\" " + s.table + "><autoFilter ref=\"A1:B2\"/></table>");
        }
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + main + "\" xmlns:r=\"" +
                               rel + "\">" + s.before + "<sheetData>" + s.data + "</sheetData>" + s.after + tables +
                               "</worksheet>");
    }
    rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    if (!spec.sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdT\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + spec.sharedStrings + "</sst>");
    }
    std::string numFmts;
    // Style 0, for cells that name no style. It must stay first, as it shifts the entries of
    // formats to styles 1 and up.
    std::string xfs = "<xf numFmtId=\"0\"/>";
    for (std::size_t i = 0; i < spec.formats.size(); ++i) {
        int id = spec.formats[i].first;
        if (!spec.formats[i].second.empty()) {
            // A code of its own takes an id of its own, and the id in the pair is then ignored:
            // the entry at index 2 gets 166. An entry without a code keeps its built-in id and
            // adds no numFmt.
            id = 164 + static_cast<int>(i);
            numFmts += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                       Escaped(spec.formats[i].second) + "\"/>";
        }
        xfs += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
    }
    parts.emplace_back("xl/styles.xml", "<styleSheet xmlns=\"" + main + "\"><numFmts>" + numFmts +
                                            "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>");
    // The workbook part and its relationships come last because list and rels are complete only
    // now.
    parts.emplace_back("xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" +
                                              (spec.date1904 ? "<workbookPr date1904=\"1\"/>" : "") +
                                              "<bookViews><workbookView activeTab=\"" + std::to_string(spec.activeTab) +
                                              "\"/></bookViews><sheets>" + list + "</sheets>" +
                                              (spec.fullCalcOnLoad ? "<calcPr fullCalcOnLoad=\"1\"/>" : "") +
                                              "</workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                           "</Relationships>");
    return parts;
}

} // namespace testbook
