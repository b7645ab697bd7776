// Feeds arbitrary bytes to the installer's archive reader, as an archive and as a program file with a
// payload trailer: nothing may crash, a refused entry must come with its message, and the sink may only
// see paths the reader accepts.
#include "setup/pakra/PayloadTrailer.h"
#include "setup/pakra/ByteSource.h"
#include "setup/pakra/EntryPath.h"
#include "setup/pakra/MemorySink.h"
#include "setup/pakra/PakraReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Small limits keep each run quick; the checks are the same at any size.
constexpr pakra::Limits kLimits{1u << 20, 4u << 20};

void ReadArchive(std::string_view bytes) {
    pakra::MemorySource source(bytes);
    pakra::PakraReader reader(source, kLimits);
    pakra::MemorySink sink;
    pakra::Entry entry;
    for (;;) {
        const pakra::PakraReader::Step step = reader.Next(entry);
        if (step == pakra::PakraReader::Step::End) {
            break;
        }
        if (step == pakra::PakraReader::Step::Damaged) {
            if (reader.Error().empty()) {
                __builtin_trap();
            }
            break;
        }
        std::string why;
        if (!pakra::SplitEntryPath(entry.storedPath, why) || entry.parts.empty()) {
            __builtin_trap();
        }
        for (const std::string& part : entry.parts) {
            if (part == "." || part == ".." || part.empty() || part.find('/') != std::string::npos) {
                __builtin_trap();
            }
        }
        if (!reader.Extract(entry, sink) && reader.Error().empty()) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadArchive(bytes);
    if (size >= setup::kTrailerBytes) {
        const auto start = setup::DecodeTrailer(bytes.substr(size - setup::kTrailerBytes), size);
        if (start) {
            ReadArchive(bytes.substr(*start, size - setup::kTrailerBytes - *start));
        }
    }
    return 0;
}
