// Feeds arbitrary bytes as an .xlsx workbook: the reader must refuse or read without crashing, keep the
// caller's workbook on refusal and never hold more than the limits allow; every sheet it reads gives the
// block of its used range, as the batch import builds it, and its merged blocks and table totals within the
// format's rows. An odd first byte takes the rest as the parts of a package, split at zero bytes (workbook, its
// relationships, first sheet, shared strings, styles, and when given the first sheet's relationships and a table
// part), zipped here with right checksums so the bytes reach the XML readers; an even one takes the rest as the
// file.
#include "StoredZip.h"
#include "platform/office/XlsxReader.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

std::vector<std::uint8_t> PackageOfParts(std::string_view rest) {
    static const char* const kNames[] = {
        "xl/workbook.xml", "xl/_rels/workbook.xml.rels",          "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
        "xl/styles.xml",   "xl/worksheets/_rels/sheet1.xml.rels", "xl/tables/table1.xml"};
    constexpr std::size_t kAlways = 5; // the parts after these are in the package only when given
    std::vector<std::pair<std::string, std::string>> parts;
    for (std::size_t i = 0; i < std::size(kNames) && (i < kAlways || !rest.empty()); ++i) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        parts.emplace_back(kNames[i], std::string(rest.substr(0, end)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const std::string zip = StoredZip(parts);
    return {zip.begin(), zip.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::uint8_t> bytes =
        data[0] % 2 == 1 ? PackageOfParts(rest) : std::vector<std::uint8_t>(rest.begin(), rest.end());
    office::Workbook book;
    book.At(1)->SetCell(1, 1, "kept");
    const office::XlsxReadResult result = office::ReadXlsxBytes(bytes, book);
    if (!result.ok && book.At(1)->Cell(1, 1) != "kept") {
        std::abort();
    }
    for (std::size_t i = 1; i <= book.Count(); ++i) {
        const office::Sheet& sheet = *book.At(i);
        const office::CellRange used = sheet.UsedRange();
        if (used.LastRow() > office::kMaxSheetRows || !office::Sheet::BlockFits(used)) {
            std::abort();
        }
        for (const auto* blocks : {&sheet.Merges(), &sheet.TableTotals()}) {
            for (const office::CellRange& b : *blocks) {
                if (b.firstRow < 1 || b.rowCount < 1 || b.LastRow() > office::kMaxSheetRows || b.columnCount < 1 ||
                    b.LastColumn() > office::kMaxSheetColumns) {
                    std::abort();
                }
            }
        }
        const office::Rows block = sheet.Block(used);
        if (block.size() != static_cast<std::size_t>(used.rowCount) ||
            block.back().size() != static_cast<std::size_t>(used.columnCount) ||
            block.back().back() != sheet.Cell(used.LastRow(), used.LastColumn())) {
            std::abort();
        }
    }
    // The import's road: the top rows of each sheet, then one sheet, under the same budget.
    office::XlsxReader reader;
    if (reader.OpenBytes(bytes).ok) {
        for (std::size_t i = 0; i < reader.Sheets().size(); ++i) {
            office::Sheet top;
            if (reader.ReadTopRows(i, top, 20).ok && top.LastUsedRow() > 20) {
                std::abort();
            }
        }
        office::Sheet sheet;
        if (!reader.Sheets().empty() && reader.ReadSheet(0, sheet, 65536).ok && sheet.LastUsedRow() > 65536) {
            std::abort();
        }
    }
    return 0;
}
