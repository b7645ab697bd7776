// The version stamp of a program file, read from its marked record.
#include "common/file/CFuncFile.h"

#include "common/file/VersionStamp.h"
#include "common/text/FormatC.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

constexpr std::size_t kChunk = 1 << 20;

// The parts of a valid record at the start of the bytes, formatted, or "".
std::string ReadRecord(const char* bytes) {
    version_stamp::Record record{};
    std::memcpy(&record, bytes, sizeof record);
    std::uint32_t check = 0;
    for (int i = 0; i < 4; ++i) {
        check |= static_cast<std::uint32_t>(record.check[i]) << (8 * i);
    }
    if (check != version_stamp::Crc32(record.parts, sizeof record.parts)) {
        return {};
    }
    auto part = [&](int i) { return record.parts[2 * i] | record.parts[2 * i + 1] << 8; };
    return FormatC("%d.%d.%d.%d", part(0), part(1), part(2), part(3));
}

} // namespace

std::string CFuncFile::GetFileVersionString(std::string_view path) {
    std::ifstream file{std::string(path), std::ios::binary};
    if (!file) {
        return {};
    }
    const std::string_view marker(version_stamp::kMarker.data(), version_stamp::kMarker.size());
    const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
    // Each read keeps the last bytes of the one before, so that a record across two reads is found.
    std::string window;
    std::vector<char> chunk(kChunk);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        window.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        auto at = window.begin();
        while ((at = std::search(at, window.end(), searcher)) != window.end()) {
            auto offset = static_cast<std::size_t>(at - window.begin());
            if (window.size() - offset < version_stamp::kRecordSize) {
                break;
            }
            if (std::string version = ReadRecord(window.data() + offset); !version.empty()) {
                return version;
            }
            ++at;
        }
        std::size_t keep = std::min(window.size(), version_stamp::kRecordSize - 1);
        window.erase(0, window.size() - keep);
    }
    return {};
}
