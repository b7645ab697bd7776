/*
 * Turns comma- or tab-separated bytes into rows of cells or a filled sheet. A file's bytes pass a
 * size check, are decoded to UTF-8, and are then split by one cell reader that both the plain row
 * parser and the sheet filler drive in a loop until it reports the end. The reader keeps its
 * position between calls and tells with each cell whether the row ends there, so its callers do
 * the row and column counting. The sheet is built aside and handed over last, so a failed read
 * leaves the caller's sheet as it was.
 */
#include "platform/office/CsvText.h"

#include "platform/office/XmlPartStream.h"
#include "platform/text/Gbk.h"

#include <fstream>

namespace office {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr const char* kNotText = "文件不是UTF-8或GBK编码的文字，或已损坏";
constexpr const char* kUtf16 = "文件是UTF-16编码的文字：请用表格程序另存为CSV（UTF-8）或.xlsx后再打开";

// The cells of the text one by one, each with whether it ends its row.
class CsvCells {
public:
    explicit CsvCells(std::string_view text) : m_text(text), m_separator(SeparatorOf(text)) {}

    // False only when the text is used up and no cell is owed after a separator. "a," gives "a"
    // and then an empty cell that ends the row; "a\n" gives just "a"; empty text gives nothing.
    bool Next(std::string& cell, bool& rowEnds) {
        cell.clear();
        if (m_pos >= m_text.size() && !m_cellPending) {
            return false;
        }
        m_cellPending = false;
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            ReadQuoted(cell);
        }
        // After a quoted part this goes on from behind the closing quote, so "x"y reads as xy; an
        // unquoted cell is read here whole.
        while (m_pos < m_text.size() && !EndsCell(m_text[m_pos])) {
            cell += m_text[m_pos++];
        }
        if (m_pos >= m_text.size()) {
            rowEnds = true;
        } else if (m_text[m_pos] == m_separator) {
            rowEnds = false;
            ++m_pos;
            m_cellPending = true; // a separator at the very end opens one more, empty cell
        } else {
            rowEnds = true;
            // CR LF counts as one break; stepping over the CR alone would make the LF an extra row
            // with one empty cell.
            m_pos += m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n' ? 2 : 1;
        }
        return true;
    }

private:
    // Tabs where the first line holds tabs and no comma: a list saved as text by the programs that write tabs.
    static char SeparatorOf(std::string_view text) {
        // Text without any line break is its own first line. "a\tb" is split at tabs, "a\tb,c" at
        // the comma, and a line with neither takes the comma.
        const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
        return first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos ? '\t' : ',';
    }
    bool EndsCell(char ch) const { return ch == m_separator || ch == '\n' || ch == '\r'; }
    // The quoted part of a cell, its doubled quotes one; a quote never closed takes the rest of the text.
    void ReadQuoted(std::string& cell) {
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            if (m_text[m_pos] != '"') {
                cell += m_text[m_pos];
            } else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                cell += '"';
                ++m_pos;
            } else {
                ++m_pos;
                return;
            }
        }
    }

    std::string_view m_text;
    char m_separator;
    std::size_t m_pos = 0;
    bool m_cellPending = false;
};

} // namespace

Rows ParseCsv(std::string_view text) {
    Rows rows;
    Row row;
    std::string cell;
    bool rowEnds = false;
    CsvCells cells(text);
    while (cells.Next(cell, rowEnds)) {
        // The moved-from cell may be used again because Next clears it before filling it.
        row.push_back(std::move(cell));
        if (rowEnds) {
            rows.push_back(std::move(row));
            row.clear();
        }
    }
    return rows;
}

// The text is assigned only on success. The UTF-16 marks are tested first so that such a file gets
// its own message.
XlsxReadResult CsvBytesAsText(std::string_view bytes, std::string& text) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return {false, "UTF-16 text", kUtf16};
    }
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        if (!text::IsValidUtf8(bytes)) {
            return {false, "marked UTF-8 is not", kNotText};
        }
        text.assign(bytes);
        return {true, {}, {}};
    }
    // UTF-8 is tried before GBK because many UTF-8 byte sequences also decode as GBK, into wrong
    // characters.
    if (text::IsValidUtf8(bytes)) {
        text.assign(bytes);
        return {true, {}, {}};
    }
    std::optional<std::string> decoded = text::GbkToUtf8(bytes);
    if (!decoded) {
        return {false, "neither UTF-8 nor GBK", kNotText};
    }
    text = std::move(*decoded);
    return {true, {}, {}};
}

XlsxReadResult ReadCsvBytes(std::string_view bytes, Sheet& sheet, int maxRows, RowsLeftOut& leftOut) {
    leftOut = {};
    if (bytes.size() > kMaxCsvBytes) {
        return {false, "csv too large", "文件超过64 MB"};
    }
    std::string text;
    if (XlsxReadResult decoded = CsvBytesAsText(bytes, text); !decoded.ok) {
        return decoded;
    }
    Sheet read(sheet.Name());
    std::string cell;
    bool rowEnds = false;
    int row = 1;
    int column = 1;
    CsvCells cells(text);
    while (cells.Next(cell, rowEnds)) {
        // Checked before the cell is looked at, so empty cells count towards the width too.
        if (column > kMaxSheetColumns) {
            return {false, "too many columns", kBlockTooLarge};
        }
        if (cell.size() > kMaxTextBytes) {
            return {false, "cell too long", kTextTooLong};
        }
        if (!cell.empty()) {
            // With maxRows 3, row 4 blank and text in rows 5 and 6, leftOut.row becomes 5, the
            // filled cells of row 5 are kept, and the first filled cell of row 6 ends the reading.
            // Blank rows neither set leftOut.row nor stop the loop.
            if (row > maxRows) {
                if (leftOut.row == 0) {
                    leftOut.row = row;
                }
                if (row > leftOut.row) {
                    break;
                }
                leftOut.Keep(row, column, cell);
            } else {
                read.SetCell(row, column, cell);
            }
        }
        ++column;
        if (rowEnds) {
            column = 1;
            if (++row > kMaxSheetRows) {
                break;
            }
        }
    }
    if (!Sheet::BlockFits(read.UsedRange())) {
        return {false, "used block too large", kBlockTooLarge};
    }
    sheet = std::move(read);
    return {true, {}, {}};
}

XlsxReadResult ReadCsvFile(const std::string& path, Sheet& sheet, int maxRows, RowsLeftOut& leftOut) {
    // Opened at its end so that tellg gives the size, which is checked before that much memory is
    // taken; the position must go back to 0 before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {false, "cannot open file", "文件无法打开"};
    }
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return {false, "cannot read file", "文件无法读取"};
    }
    if (static_cast<std::uint64_t>(size) > kMaxCsvBytes) {
        return {false, "csv too large", "文件超过64 MB"};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A file that became shorter since its size was taken fails here, as read wants exactly that
    // many bytes.
    if (!in.read(bytes.data(), size)) {
        return {false, "cannot read file", "文件无法读取"};
    }
    return ReadCsvBytes(bytes, sheet, maxRows, leftOut);
}

} // namespace office
