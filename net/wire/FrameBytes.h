#pragma once

#include "net/wire/Frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A frame on its way out, held in pieces: the small ones made for it, and the large ones it shares with
// where they already lie (the pictures and documents of a record's rows). A large request is so written
// to the socket piece by piece without ever being copied whole.
namespace wire {

class FrameBytes {
public:
    FrameBytes() = default;
    explicit FrameBytes(Bytes whole);

    // Copied onto the end (into the last piece of its own, or a new one).
    void Append(const std::uint8_t* bytes, std::size_t size);
    // Kept by reference.
    void AppendShared(std::shared_ptr<const Bytes> bytes);
    void Append(FrameBytes&& other);

    std::size_t Size() const { return m_size; }
    // The bytes from the offset to the end of the piece that holds them; none at or past the end.
    std::pair<const std::uint8_t*, std::size_t> From(std::size_t offset) const;
    // The first bytes, up to count, as one run.
    Bytes Prefix(std::size_t count) const;
    // All of it as one run.
    Bytes Flatten() const { return Prefix(m_size); }

private:
    struct Piece {
        std::shared_ptr<const Bytes> shared; // null: the piece is own
        Bytes own;
        std::size_t start = 0;
        const std::uint8_t* Data() const { return shared ? shared->data() : own.data(); }
        std::size_t Size() const { return shared ? shared->size() : own.size(); }
    };

    std::vector<Piece> m_pieces;
    std::size_t m_size = 0;
};

// The whole frame of the text (GBK) and the binary part given in pieces, its checksum as BuildFrame gives
// it; nothing when the text is longer than 65535 bytes or the binary part longer than a frame holds.
std::optional<FrameBytes> BuildFrame(std::string_view textGbk, FrameBytes binary);

} // namespace wire
