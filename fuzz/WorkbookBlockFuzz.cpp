// The block a sheet's cells span, from cells written anywhere (typed, pasted, read from a workbook):
// whatever the cells, building the rows of the used range, as the batch import reads them, stays within
// the block limit, or is refused without a row built. Each five input bytes are one change of the sheet:
// the kind, a row (1 to 65,536) and a column (1 to 16,384, or the count of rows inserted or deleted).
#include "platform/office/CExcelBook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto book = std::make_shared<office::Workbook>();
    office::Sheet& sheet = *book->At(1);
    sheet.SetName("S");
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const int row = (data[at + 1] << 8 | data[at + 2]) + 1;
        const int column = (data[at + 3] << 8 | data[at + 4]) % 16384 + 1;
        switch (data[at] % 4) {
        case 0:
            sheet.SetCell(row, column, std::string(1 + data[at] / 4 % 8, 'x'));
            break;
        case 1:
            sheet.SetCell(row, column, "");
            break;
        case 2:
            sheet.InsertRows(row, column % 64);
            break;
        default:
            sheet.DeleteRows(row, column % 64);
            break;
        }
    }
    CExcelBook excel;
    excel.Attach(book);
    const std::optional<office::CellRange> used = excel.GetUsedRange("S");
    if (!used || *used != sheet.UsedRange()) {
        std::abort();
    }
    office::Rows rows{{"kept"}};
    const bool read = excel.ReadCells("S", rows);
    if (read != office::Sheet::BlockFits(*used)) {
        std::abort();
    }
    if (!read) {
        if (rows.size() != 1) {
            std::abort();
        }
        return 0;
    }
    if (rows.size() != static_cast<std::size_t>(used->rowCount) + 1) {
        std::abort();
    }
    for (int r = 0; r < used->rowCount; ++r) {
        const office::Row& cells = rows[static_cast<std::size_t>(r) + 1];
        if (cells.size() != static_cast<std::size_t>(used->columnCount) ||
            cells.front() != sheet.Cell(used->firstRow + r, used->firstColumn) ||
            cells.back() != sheet.Cell(used->firstRow + r, used->LastColumn())) {
            std::abort();
        }
    }
    return 0;
}
