/*
 * Holds a run of bytes as a list of pieces, each either owned or shared with others, so that large
 * blocks enter a frame without being copied. Each piece records the offset at which it starts; the
 * offsets ascend from 0 and no piece is empty, which From relies on to find a position. The
 * appending methods keep this up together with the total size, and BuildFrame uses them to put
 * head, binary part and checksum in order.
 */
#include "net/wire/FrameBytes.h"

#include <algorithm>

namespace wire {

namespace {

// Pieces this small are copied rather than shared: a piece of its own each would only cost writes.
constexpr std::size_t kSmallestShared = 4096;

} // namespace

FrameBytes::FrameBytes(Bytes whole) {
    m_size = whole.size();
    if (m_size > 0) {
        m_pieces.push_back({nullptr, std::move(whole), 0});
    }
}

void FrameBytes::Append(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    // Shared bytes are constant and may have other holders, so after such a piece a new owned one
    // begins. Otherwise the last owned piece grows, which may move its bytes and invalidate
    // pointers From gave out earlier.
    if (m_pieces.empty() || m_pieces.back().shared) {
        m_pieces.push_back({nullptr, {}, m_size});
    }
    Bytes& own = m_pieces.back().own;
    own.insert(own.end(), bytes, bytes + size);
    m_size += size;
}

void FrameBytes::AppendShared(std::shared_ptr<const Bytes> bytes) {
    if (!bytes || bytes->empty()) {
        return;
    }
    if (bytes->size() < kSmallestShared) {
        Append(bytes->data(), bytes->size());
        return;
    }
    // Read before the next line moves the pointer away and leaves it null.
    const std::size_t size = bytes->size();
    m_pieces.push_back({std::move(bytes), {}, m_size});
    m_size += size;
}

// Goes through the other appends so that the start offsets are counted anew for this run. Shared
// pieces hand over their pointer, owned ones are copied, and the other run is left empty.
void FrameBytes::Append(FrameBytes&& other) {
    for (Piece& piece : other.m_pieces) {
        if (piece.shared) {
            AppendShared(std::move(piece.shared));
        } else {
            Append(piece.own.data(), piece.own.size());
        }
    }
    other.m_pieces.clear();
    other.m_size = 0;
}

// Gives the bytes from the offset to the end of its piece, not of the whole run; a caller goes on
// from the offset plus the returned size until that size is 0.
std::pair<const std::uint8_t*, std::size_t> FrameBytes::From(std::size_t offset) const {
    if (offset >= m_size) {
        return {nullptr, 0};
    }
    // The last piece that starts at or before the offset.
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                                        [](std::size_t at, const Piece& piece) { return at < piece.start; });
    // The first piece starts at 0, so there is always one before. With starts 0, 15 and 10015,
    // offset 20 finds the third, steps back to the second and is 5 bytes into it.
    const Piece& piece = *(after - 1);
    const std::size_t into = offset - piece.start;
    return {piece.Data() + into, piece.Size() - into};
}

Bytes FrameBytes::Prefix(std::size_t count) const {
    Bytes out;
    out.reserve(std::min(count, m_size));
    for (const Piece& piece : m_pieces) {
        if (out.size() >= count) {
            break;
        }
        const std::size_t take = std::min(piece.Size(), count - out.size());
        out.insert(out.end(), piece.Data(), piece.Data() + take);
    }
    return out;
}

std::optional<FrameBytes> BuildFrame(std::string_view textGbk, FrameBytes binary) {
    const std::size_t binarySize = binary.Size();
    if (textGbk.size() > kMaxTextSize || binarySize > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    Bytes head = FrameHead(textGbk, binarySize);
    // The checksum covers only the first 65536 bytes of the parts (Frame.h).
    const Bytes covered = binary.Prefix(0x10000);
    // The full size goes with the shortened copy on purpose: the count is derived from it, and
    // FrameCrc reads no more than the first 65536 bytes.
    const std::array<std::uint8_t, 2> crc = FrameCrc(textGbk, covered.data(), binarySize);
    FrameBytes frame(std::move(head));
    // A text of 3 bytes and a shared block of 10000 give pieces starting at 0, 15 and 10015, the
    // last holding the 2 checksum bytes.
    frame.Append(std::move(binary));
    frame.Append(crc.data(), crc.size());
    return frame;
}

} // namespace wire
