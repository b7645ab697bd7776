// Feeds arbitrary bytes as the clipboard document of "调入": the compound file, its stream and the
// archive string inside must be read without crashing, and an id read must survive a round trip.
#include "org/persons/TransferDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const transfer::Bytes bytes(data, data + size);
    if (const auto id = transfer::ReadTransferDocument(bytes)) {
        const auto again = transfer::MakeTransferDocument(*id);
        if (!again || transfer::ReadTransferDocument(*again) != id) {
            std::abort();
        }
    }
    // The stream bytes alone, as an archive string.
    if (const auto text = transfer::ReadArchiveString(bytes)) {
        if (transfer::ReadArchiveString(transfer::ArchiveString(*text)) != text) {
            std::abort();
        }
    }
    return 0;
}
