// The binary part of a record request from a client: any bytes decode or are refused without harm, and
// the rows that decode encode to bytes that decode to the same rows.
#include "net/wire/RecordRequest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool SameRow(const StoredRow& a, const StoredRow& b) {
    return a.arrValues == b.arrValues && a.pBlob && b.pBlob && *a.pBlob == *b.pBlob;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)wire::ParseProtocolVersion(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<RecordRows> rows = wire::DecodeRecordRows(data, size);
    if (!rows) {
        return 0;
    }
    const std::optional<wire::Bytes> encoded = wire::EncodeRecordRows(*rows);
    if (!encoded) {
        return 0; // files whose columns differ are refused by the encoder
    }
    const std::optional<RecordRows> again = wire::DecodeRecordRows(encoded->data(), encoded->size());
    if (!again || again->arrStatements != rows->arrStatements || !SameRow(again->record, rows->record) ||
        again->arrFiles.size() != rows->arrFiles.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < rows->arrFiles.size(); ++i) {
        if (!SameRow(again->arrFiles[i], rows->arrFiles[i])) {
            std::abort();
        }
    }
    return 0;
}
