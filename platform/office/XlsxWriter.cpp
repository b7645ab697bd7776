#include "platform/office/XlsxWriter.h"

#include "platform/sys/files/ReplacementFile.h"

#include <xlsxwriter.h>

namespace office {
namespace {

bool IsHex(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// A typed "_x0041_" would read back as the escape it looks like: its underscore is written as the
// escape of an underscore, "_x005F_".
std::string KeepTypedEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) &&
            IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_') {
            out += "_x005F";
        }
        out += text[i];
    }
    return out;
}

} // namespace

bool CutToCellLimit(std::string& text) {
    if (text.size() <= kMaxCellChars) {
        return false; // never more characters than bytes
    }
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t width = length == 4 ? 2 : 1; // beyond the first plane: two UTF-16 units
        if (units + width > kMaxCellChars) {
            text.resize(i);
            return true;
        }
        units += width;
        i += length;
    }
    return false;
}

bool WriteXlsx(const std::string& path, const std::string& sheetName, const Rows& rows, std::string& error,
               const CellFlaws& flaws) {
    // The workbook is written beside the target and moved over it once it is whole. A copy of data the
    // system keeps: no wait for the disk.
    sys::ReplacementFile file(path);
    file.SetDurability(sys::Durability::NoWait);
    lxw_workbook* workbook = file.Open() ? workbook_new(file.TemporaryPath().c_str()) : nullptr;
    if (workbook == nullptr) {
        error = "cannot create workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.empty() ? nullptr : sheetName.c_str());
    if (sheet == nullptr) {
        workbook_close(workbook);
        error = "cannot add worksheet";
        return false;
    }
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_error status = LXW_NO_ERROR;
    for (std::size_t r = 0; r < rows.size() && status == LXW_NO_ERROR; ++r) {
        for (std::size_t c = 0; c < rows[r].size() && status == LXW_NO_ERROR; ++c) {
            const std::string& cell = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            const auto flaw = flaws.find({static_cast<int>(r) + 1, static_cast<int>(c) + 1});
            const CellFlaw kind = flaw == flaws.end() ? CellFlaw::None : flaw->second;
            if (cell.empty()) {
                continue;
            }
            if (kind == CellFlaw::NoResult && cell.starts_with("=")) {
                // Written as a formula again: the workbook asks for its formulas to be calculated on load, so
                // the reader takes it as one without a result, and a spreadsheet program calculates it.
                status = worksheet_write_formula(sheet, row, column, cell.c_str(), nullptr);
            } else if (kind == CellFlaw::Boolean && (cell == "TRUE" || cell == "FALSE")) {
                status = worksheet_write_boolean(sheet, row, column, cell == "TRUE" ? 1 : 0, nullptr);
            } else if (kind == CellFlaw::Error && IsErrorValue(cell)) {
                status = worksheet_write_formula_str(sheet, row, column, cell.c_str(), nullptr, cell.c_str());
            } else {
                status = worksheet_write_string(sheet, row, column, KeepTypedEscapes(cell).c_str(), text);
            }
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (status != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        error = lxw_strerror(status != LXW_NO_ERROR ? status : closed);
        return false;
    }
    if (!file.Commit()) {
        error = "cannot replace the file";
        return false;
    }
    return true;
}

} // namespace office
