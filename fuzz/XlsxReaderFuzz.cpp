// Feeds arbitrary bytes as an .xlsx workbook: the reader must refuse or read without crashing, keep
// the caller's workbook on refusal and never hold more than the limits allow.
#include "platform/office/XlsxReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    office::Workbook book;
    book.At(1)->SetCell(1, 1, "kept");
    const office::XlsxReadResult result = office::ReadXlsxBytes(std::vector<std::uint8_t>(data, data + size), book);
    if (!result.ok && book.At(1)->Cell(1, 1) != "kept") {
        std::abort();
    }
    for (std::size_t i = 1; i <= book.Count(); ++i) {
        const office::CellRange used = book.At(i)->UsedRange();
        if (used.LastRow() > office::kMaxReadRows) {
            std::abort();
        }
    }
    return 0;
}
