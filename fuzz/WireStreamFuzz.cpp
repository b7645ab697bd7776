// A byte stream from a peer, cut into reads wherever the input says: the parser never reads past what it
// holds, takes every frame it reports whole, and tells the same frames however the bytes are cut (of a
// broken stream it tells as much text as had arrived).
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<wire::FrameParser::Event> Parse(const std::uint8_t* data, std::size_t size, std::size_t cut) {
    wire::FrameParser parser(1u << 16);
    std::vector<wire::FrameParser::Event> events;
    for (std::size_t at = 0; at < size; at += cut) {
        parser.Feed(data + at, std::min(cut, size - at));
        while (std::optional<wire::FrameParser::Event> e = parser.Next()) {
            wire::Message message;
            (void)wire::DecodeMessage(e->text, e->binary, message);
            events.push_back(std::move(*e));
        }
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t cut = 1 + data[0] % 97;
    const auto whole = Parse(data + 1, size - 1, size);
    const auto pieces = Parse(data + 1, size - 1, cut);
    if (whole.size() != pieces.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        using Kind = wire::FrameParser::Event::Kind;
        const bool broken = whole[i].kind == Kind::BadMagic || whole[i].kind == Kind::Oversized;
        if (whole[i].kind != pieces[i].kind ||
            (!broken && (whole[i].text != pieces[i].text || whole[i].binary != pieces[i].binary))) {
            std::abort();
        }
    }
    return 0;
}
