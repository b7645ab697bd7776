// What a peer's bytes cost the frame parser: after every read and every frame taken, the buffer holds no
// more room than the bytes that have arrived plus a fixed chunk (and at most twice what it holds), whatever
// the headers claim and however the stream is cut. The first input byte picks the cap (the service's or the
// client's) and seeds the cut of the reads.
#include "net/wire/FrameParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kServiceCap = 80u << 20;
constexpr std::size_t kClientCap = 512u << 20;
constexpr std::size_t kLongestRead = 64u << 10;

void Check(const wire::FrameParser& parser, std::size_t arrived) {
    using wire::FrameParser;
    const std::size_t capacity = parser.BufferCapacity();
    if (capacity > arrived + FrameParser::kMaxAhead || capacity > 2 * arrived + FrameParser::kMinAhead ||
        capacity > FrameParser::CapacityBound(parser.BufferedBytes())) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    wire::FrameParser parser(data[0] & 1 ? kClientCap : kServiceCap);
    std::uint32_t cut = data[0] | 0x100u;
    std::size_t arrived = 0;
    for (std::size_t at = 1; at < size;) {
        cut = cut * 1103515245u + 12345u;
        // Mostly short reads, now and then a long one that holds several frames.
        const std::size_t read = (cut >> 16) % 8 == 0 ? kLongestRead : 1 + (cut >> 16) % 97;
        const std::size_t n = std::min(read, size - at);
        parser.Feed(data + at, n);
        at += n;
        arrived += n;
        Check(parser, arrived);
        while (parser.Next()) {
            Check(parser, arrived);
        }
    }
    return 0;
}
