// Feeds arbitrary bytes as a .csv file and as pasted text: the reader must refuse or read without crashing, keep
// the caller's sheet on refusal, read no row below the rows asked for and no block larger than a sheet may span;
// the paste's parse must give rows of cells whose texts are no longer than the text.
#include "platform/office/CsvText.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    office::Sheet sheet;
    sheet.SetCell(1, 1, "kept");
    office::RowsLeftOut leftOut;
    constexpr int kRows = 100;
    const office::XlsxReadResult read = office::ReadCsvBytes(bytes, sheet, kRows, leftOut);
    if (!read.ok && sheet.Cell(1, 1) != "kept") {
        std::abort();
    }
    if (read.ok && (sheet.LastUsedRow() > kRows || !office::Sheet::BlockFits(sheet.UsedRange()) ||
                    (leftOut.row != 0 && leftOut.row <= kRows))) {
        std::abort();
    }
    for (const office::Row& row : office::ParseCsv(bytes)) {
        for (const std::string& cell : row) {
            if (cell.size() > size) {
                std::abort();
            }
        }
    }
    return 0;
}
