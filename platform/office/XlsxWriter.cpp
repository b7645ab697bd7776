#include "platform/office/XlsxWriter.h"

#include <xlsxwriter.h>

#include <cstdio>

namespace office {

bool WriteXlsx(const std::string& path, const std::string& sheetName, const Rows& rows, std::string& error) {
    // The workbook is written beside the target and moved over it once it is whole.
    const std::string partial = path + ".part";
    lxw_workbook* workbook = workbook_new(partial.c_str());
    if (workbook == nullptr) {
        error = "cannot create workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.empty() ? nullptr : sheetName.c_str());
    if (sheet == nullptr) {
        workbook_close(workbook);
        std::remove(partial.c_str());
        error = "cannot add worksheet";
        return false;
    }
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_error status = LXW_NO_ERROR;
    for (std::size_t r = 0; r < rows.size() && status == LXW_NO_ERROR; ++r) {
        for (std::size_t c = 0; c < rows[r].size() && status == LXW_NO_ERROR; ++c) {
            if (rows[r][c].empty()) {
                continue;
            }
            status = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                            rows[r][c].c_str(), text);
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (status != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        std::remove(partial.c_str());
        error = lxw_strerror(status != LXW_NO_ERROR ? status : closed);
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        error = "cannot replace the file";
        return false;
    }
    return true;
}

} // namespace office
