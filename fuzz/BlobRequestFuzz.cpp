// The row description of a blob store from a client: any text parses or is refused without harm, and a
// description built from what was parsed parses to the same fields.
#include "common/db/RequestFields.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<BlobRequest> parsed = ParseBlobRequest(text);
    (void)ParseBatchRequest(text);
    if (!parsed) {
        return 0;
    }
    const std::optional<BlobRequest> again = ParseBlobRequest(BuildBlobRequest(*parsed));
    if (!again || again->strPreStatement != parsed->strPreStatement || again->strRowQuery != parsed->strRowQuery ||
        again->arrValues != parsed->arrValues || again->strBlobColumn != parsed->strBlobColumn) {
        std::abort();
    }
    if (UnescapeRequestField(EscapeRequestField(text)) != text) {
        std::abort();
    }
    return 0;
}
