// What a peer's bytes cost the frame parser, on both roads. The service's: a long binary part takes memory
// as its bytes arrive, its owner making the part's buffer a step at a time (as the service's maker threads
// do, here at moments the input picks) never more than two steps past what has arrived nor past the part,
// and the bytes held beside it no more than a read. The client's: after every read and every frame taken
// the buffer holds no more room than the bytes that have arrived plus a fixed chunk (and at most twice what
// it holds), whatever the headers claim and however the stream is cut, but for a long part reserved at its
// declared size within the cap. The first input byte picks the road and seeds the cut of the reads.
#include "net/wire/FrameParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kServiceCap = 80u << 20;
constexpr std::size_t kClientCap = 512u << 20;
constexpr std::size_t kLongestRead = 64u << 10;

using wire::FrameParser;

// The owner of the service's road: the buffer of the long part on its way, made a step at a time.
struct Owner {
    wire::Bytes made;
    std::size_t partSize = 0;

    void MakeStep(FrameParser& parser) {
        const std::size_t size = parser.LongPartToMake();
        const std::size_t wanted = parser.ReadyWanted();
        if (size == 0 || wanted == 0) {
            return;
        }
        if (partSize != size || made.capacity() < size) {
            made = wire::Bytes();
            made.reserve(size);
            partSize = size;
        }
        made.resize(wanted);
        if (wanted < size) {
            parser.MadeReady(made.data(), wanted);
        } else {
            parser.GiveMadeLongPart(std::move(made));
            made = wire::Bytes();
            partSize = 0;
        }
    }
};

void CheckClient(const FrameParser& parser, std::size_t arrived) {
    // A long part the client reserves whole is the frame its header declares, within the cap; everything
    // else grows with what arrived.
    const std::size_t declared = parser.PartialFrameSize();
    const std::size_t capacity = parser.BufferCapacity();
    if (capacity > arrived + FrameParser::kMaxAhead + declared ||
        capacity > 2 * arrived + FrameParser::kMinAhead + declared ||
        capacity > FrameParser::CapacityBound(parser.BufferedBytes()) + declared) {
        std::abort();
    }
}

void CheckService(const FrameParser& parser, std::size_t arrived) {
    // What has arrived of the frame on its way bounds what the owner has made of its long part.
    const std::size_t partArrived = parser.BufferedBytes();
    const std::size_t made = parser.LongPartMade();
    const std::size_t part = parser.LongPartToMake();
    if (made > partArrived + 2 * FrameParser::kMadeStep || (part > 0 && made > part)) {
        std::abort();
    }
    // The parser's own buffers (what waits beside the owner's buffer among them) grow with what arrived.
    const std::size_t own = parser.BufferCapacity();
    if (own > arrived + FrameParser::kMaxAhead || own > 2 * arrived + FrameParser::kMinAhead + kLongestRead) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool service = (data[0] & 1) == 0;
    FrameParser parser(service ? kServiceCap : kClientCap);
    if (service) {
        parser.LetOwnerMakeLongParts();
    }
    Owner owner;
    std::uint32_t cut = data[0] | 0x100u;
    std::size_t arrived = 0;
    for (std::size_t at = 1; at < size;) {
        cut = cut * 1103515245u + 12345u;
        const unsigned pick = cut >> 16;
        if (service && (pick % 3 == 0 || parser.AwaitsMaking())) {
            // The owner's maker has made its next step; while the part waits for one, nothing is read.
            owner.MakeStep(parser);
        }
        if (service && parser.AwaitsMaking()) {
            continue;
        }
        // Mostly short reads, now and then a long one that holds several frames; those of a long part's
        // bytes go straight into its room when it has some.
        const std::size_t read = pick % 8 == 0 ? kLongestRead : 1 + pick % 97;
        std::size_t n = std::min(read, size - at);
        if (const std::span<std::uint8_t> room = parser.Room(n); !room.empty()) {
            n = room.size();
            std::memcpy(room.data(), data + at, n);
            parser.Placed(n);
        } else {
            parser.Feed(data + at, n);
        }
        at += n;
        arrived += n;
        service ? CheckService(parser, arrived) : CheckClient(parser, arrived);
        while (parser.Next()) {
            service ? CheckService(parser, arrived) : CheckClient(parser, arrived);
        }
    }
    return 0;
}
