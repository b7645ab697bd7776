#include "net/wire/FrameParser.h"

#include <algorithm>
#include <cstring>

namespace wire {
namespace {

// Binary parts from this size on are handed over in the buffer they arrived in rather than copied.
constexpr std::size_t kHandOverAbove = 64u << 10;

std::uint32_t ReadBigEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

std::string UpToZero(const std::uint8_t* bytes, std::size_t size) {
    const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
    return std::string(bytes, end);
}

} // namespace

std::size_t FrameParser::CapacityBound(std::size_t held) {
    return held + std::clamp(held, kMinAhead, kMaxAhead);
}

FrameParser::FrameParser(std::size_t maxBinarySize) : m_maxBinary(maxBinarySize) {}

std::size_t FrameParser::BufferCapacity() const {
    std::size_t capacity = m_buffer.capacity();
    for (const Bytes& chunk : m_chunks) {
        capacity += chunk.capacity();
    }
    return capacity;
}

std::size_t FrameParser::FrameSizeAtStart() const {
    if (m_buffer.size() < kHeaderSize) {
        return 0;
    }
    const std::uint8_t* head = m_buffer.data();
    return kHeaderSize + ReadBigEndian(head + 6, 2) + ReadBigEndian(head + 8, 4) + kCrcSize;
}

std::size_t FrameParser::PartialFrameSize() const {
    if (m_broken) {
        return 0;
    }
    if (m_chunked > 0) {
        return m_frameSize;
    }
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < kHeaderSize) {
        return 0;
    }
    const std::uint8_t* head = m_buffer.data() + m_offset;
    const std::size_t binarySize = ReadBigEndian(head + 8, 4);
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || binarySize > m_maxBinary) {
        return 0;
    }
    const std::size_t total = kHeaderSize + ReadBigEndian(head + 6, 2) + binarySize + kCrcSize;
    return available < total ? total : 0;
}

void FrameParser::Feed(const std::uint8_t* bytes, std::size_t size) {
    if (m_broken || size == 0) {
        return;
    }
    if (m_chunked > 0) {
        FeedChunks(bytes, size);
        return;
    }
    Compact();
    // A long frame (its magic checked, its size within the cap) is received in chunks from here on.
    const std::size_t frame = FrameSizeAtStart();
    if (frame > 2 * kChunk && m_buffer.size() + size < frame &&
        std::memcmp(m_buffer.data(), kMagic, sizeof kMagic) == 0 &&
        ReadBigEndian(m_buffer.data() + 8, 4) <= m_maxBinary) {
        m_frameSize = frame;
        m_chunked = m_buffer.size();
        m_chunks.push_back(std::move(m_buffer));
        m_buffer = Bytes();
        FeedChunks(bytes, size);
        return;
    }
    const std::size_t needed = m_buffer.size() + size;
    if (needed > m_buffer.capacity()) {
        Grow(needed);
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

void FrameParser::FeedChunks(const std::uint8_t* bytes, std::size_t size) {
    // Up to the frame's end into the chunks; what follows it waits in the buffer for the next frame.
    const std::size_t into = std::min(size, m_frameSize - m_chunked);
    for (std::size_t at = 0; at < into;) {
        if (m_chunks.back().size() >= kChunk) {
            m_chunks.emplace_back();
        }
        Bytes& last = m_chunks.back();
        if (last.size() == last.capacity()) {
            // Room ahead no larger than what has arrived, as in the buffer.
            const std::size_t ahead = std::min(std::max(m_chunked, kMinAhead), m_frameSize - m_chunked);
            last.reserve(std::min(kChunk, last.size() + ahead));
        }
        const std::size_t n = std::min(into - at, last.capacity() - last.size());
        last.insert(last.end(), bytes + at, bytes + at + n);
        at += n;
        m_chunked += n;
    }
    if (m_chunked < m_frameSize) {
        return;
    }
    // Whole: put together in one buffer, each chunk let go as soon as it is copied.
    Bytes whole;
    whole.reserve(m_frameSize + (size - into));
    for (Bytes& chunk : m_chunks) {
        whole.insert(whole.end(), chunk.begin(), chunk.end());
        Bytes().swap(chunk);
    }
    whole.insert(whole.end(), bytes + into, bytes + size);
    m_chunks.clear();
    m_chunked = 0;
    m_frameSize = 0;
    m_buffer = std::move(whole);
    m_offset = 0;
}

void FrameParser::Grow(std::size_t needed) {
    // Room ahead in proportion to what has arrived keeps the copying of a long frame linear; what its header
    // claims only caps that room.
    std::size_t capacity = CapacityBound(needed);
    if (m_buffer.size() >= kHeaderSize) {
        const std::uint8_t* head = m_buffer.data();
        const std::size_t frame = kHeaderSize + ReadBigEndian(head + 6, 2) + ReadBigEndian(head + 8, 4) + kCrcSize;
        capacity = std::min(capacity, std::max(needed, frame));
    }
    m_buffer.reserve(capacity);
}

// Bytes already taken go before new ones arrive; each byte moves at most once, when the frame before it is
// taken.
void FrameParser::Compact() {
    if (m_offset == 0) {
        return;
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_offset));
    m_offset = 0;
    Fit();
}

void FrameParser::Fit() {
    if (m_buffer.capacity() <= CapacityBound(m_buffer.size())) {
        return;
    }
    Bytes kept(m_buffer.begin(), m_buffer.end());
    m_buffer.swap(kept);
}

FrameParser::Event FrameParser::Failure(Event::Kind kind, std::size_t textSize) {
    m_broken = true;
    const std::uint8_t* text = m_buffer.data() + m_offset + kHeaderSize;
    const std::size_t arrived = std::min(textSize, m_buffer.size() - m_offset - kHeaderSize);
    Event event;
    event.kind = kind;
    event.text = UpToZero(text, arrived);
    event.commandComplete = arrived == textSize || event.text.find('|', 1) != std::string::npos;
    Bytes().swap(m_buffer);
    m_offset = 0;
    m_chunks.clear();
    m_chunked = 0;
    return event;
}

std::optional<FrameParser::Event> FrameParser::Next() {
    if (m_broken) {
        return std::nullopt;
    }
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < kHeaderSize) {
        return std::nullopt;
    }
    const std::uint8_t* head = m_buffer.data() + m_offset;
    const std::size_t textSize = ReadBigEndian(head + 6, 2);
    const std::size_t binarySize = ReadBigEndian(head + 8, 4);
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        return Failure(Event::Kind::BadMagic, textSize);
    }
    if (binarySize > m_maxBinary) {
        return Failure(Event::Kind::Oversized, textSize);
    }
    const std::size_t total = kHeaderSize + textSize + binarySize + kCrcSize;
    if (available < total) {
        return std::nullopt;
    }
    const std::uint8_t* text = head + kHeaderSize;
    const std::uint8_t* binary = text + textSize;
    const std::array<std::uint8_t, 2> crc =
        FrameCrc(std::string_view(reinterpret_cast<const char*>(text), textSize), binary, binarySize);
    Event event;
    event.kind =
        crc[0] == binary[binarySize] && crc[1] == binary[binarySize + 1] ? Event::Kind::Frame : Event::Kind::BadCrc;
    event.text = UpToZero(text, textSize);
    const std::size_t binaryAt = m_offset + kHeaderSize + textSize;
    m_offset += total;
    if (m_offset == m_buffer.size() && binarySize >= kHandOverAbove) {
        // A long binary part that ends the held bytes stays where it arrived: no second copy of it.
        m_buffer.resize(binaryAt + binarySize);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(binaryAt));
        event.binary = std::move(m_buffer);
        m_buffer = Bytes();
        m_offset = 0;
        return event;
    }
    event.binary.assign(binary, binary + binarySize);
    if (m_offset == m_buffer.size()) {
        // The frame's bytes are not kept while it is served.
        m_buffer.clear();
        m_offset = 0;
        Fit();
    }
    return event;
}

} // namespace wire
