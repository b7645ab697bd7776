/*
 * Cuts a connection's byte stream into frames over two paths. Short frames gather in m_buffer and
 * are copied out by Next; a frame with a long binary part that has begun but is not whole moves to
 * the m_large fields, where its bytes go straight to their final place. Feed fills an unfinished
 * long frame first, and only what follows its checksum enters m_buffer. For parts whose buffer the
 * owner makes, MadeReady opens the buffer step by step and GiveMadeLongPart must hand it over
 * before Next yields the frame. A bad magic or an oversized part sets m_broken for good, while a
 * bad checksum costs only its own frame.
 */
#include "net/wire/FrameParser.h"

#include <algorithm>
#include <cstring>

namespace wire {
namespace {

std::uint32_t ReadBigEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

// Without a zero byte std::find returns the end, so the whole text is kept; the five bytes "20",
// 0, "ab" give "20".
std::string UpToZero(const std::uint8_t* bytes, std::size_t size) {
    const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
    return std::string(bytes, end);
}

} // namespace

// Holding 1000 bytes allows 1000 + 4096 = 5096; holding 200 MiB allows 200 + 128 = 328 MiB. Grow
// and Fit share this bound, so a buffer just grown is not at once shrunk again.
std::size_t FrameParser::CapacityBound(std::size_t held) {
    return held + std::clamp(held, kMinAhead, kMaxAhead);
}

FrameParser::FrameParser(std::size_t maxBinarySize) : m_maxBinary(maxBinarySize) {}

std::size_t FrameParser::BufferCapacity() const {
    return m_buffer.capacity() + m_largeHead.capacity() + m_largeBinary.capacity() + m_largePending.capacity();
}

std::size_t FrameParser::BufferedBytes() const {
    // The vector's size does not tell what has arrived when the owner makes the part: it is empty
    // before the handover and has the full declared size after it. The arrived count is used
    // instead, waiting bytes included.
    const std::size_t binary = m_largeMadeAway || m_largeMade ? LongArrived() : m_largeBinary.size();
    return m_buffer.size() + (m_large ? m_largeHead.size() + binary + m_largeCrcGot : 0);
}

std::size_t FrameParser::PartialFrameSize() const {
    if (m_broken) {
        return 0;
    }
    if (m_large) {
        return m_largeWhole ? 0 : m_largeHead.size() + m_largeBinarySize + kCrcSize;
    }
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < kHeaderSize) {
        return 0;
    }
    const std::uint8_t* head = m_buffer.data() + m_offset;
    const std::size_t binarySize = ReadBigEndian(head + 8, 4);
    // The two size fields mean something only behind the right magic and within the cap; otherwise
    // Next reports the failure and no size is declared here.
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
    // A long frame that is whole but not yet taken accepts no more bytes, so everything then goes
    // to m_buffer to wait behind it.
    if (m_large && !m_largeWhole) {
        const std::size_t taken = FeedLong(bytes, size);
        bytes += taken;
        size -= taken;
        if (size == 0) {
            return;
        }
    }
    // Compacting first sets m_offset to 0, which Grow relies on when it reads the header at the
    // very start of the buffer.
    Compact();
    const std::size_t needed = m_buffer.size() + size;
    if (needed > m_buffer.capacity()) {
        Grow(needed);
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    // Only one long frame is tracked at a time. While one still waits to be taken, the next stays
    // in m_buffer, and Next starts it after TakeLong.
    if (!m_large) {
        TryStartLong();
    }
}

std::span<std::uint8_t> FrameParser::Room(std::size_t most) {
    if (m_broken || !m_large || m_largeWhole) {
        return {};
    }
    // The position is remembered here, so Placed sets the count from it instead of adding to a
    // count that may have changed.
    m_roomAt = m_largeGot;
    if (m_largeMadeAway && !m_largeMade) {
        // Only into the ready part of the owner's buffer, and never ahead of bytes still waiting for it.
        if (m_madeStart == nullptr || !m_largePending.empty()) {
            return {};
        }
        m_roomSize = std::min(most, m_madeReady - m_roomAt);
        return {m_madeStart + m_roomAt, m_roomSize};
    }
    m_roomSize = std::min(most, m_largeBinarySize - m_roomAt);
    if (!m_largeMade) {
        // Within the capacity reserved for the part: nothing is allocated or moved.
        m_largeBinary.resize(m_roomAt + m_roomSize);
    }
    return {m_largeBinary.data() + m_roomAt, m_roomSize};
}

void FrameParser::Placed(std::size_t size) {
    if (!m_large || m_largeWhole) {
        return;
    }
    m_largeGot = m_roomAt + std::min(size, m_roomSize);
    m_roomSize = 0;
    if (!m_largeMade && !m_largeMadeAway) {
        // Room enlarged the vector by all the space it offered; this cuts off what the read did
        // not fill, so that the vector's size again equals the bytes arrived.
        m_largeBinary.resize(m_largeGot);
    }
}

std::size_t FrameParser::LongPartToMake() const {
    return !m_broken && m_large && m_largeMadeAway && !m_largeMade ? m_largeBinarySize : 0;
}

std::size_t FrameParser::ReadyWanted() const {
    if (LongPartToMake() == 0) {
        return 0;
    }
    // Whole steps are asked for, between one and two ahead: with 3 MiB arrived, 3 / 2 gives 1,
    // plus 2 makes 3 steps, or 6 MiB. With nothing arrived it is 4 MiB, and the part's own size
    // caps it.
    const std::size_t wanted = std::min(m_largeBinarySize, (LongArrived() / kMadeStep + 2) * kMadeStep);
    return wanted > m_madeReady ? wanted : 0;
}

bool FrameParser::AwaitsMaking() const {
    if (LongPartToMake() == 0) {
        return false;
    }
    // Its binary part all in and placed but not handed over: nothing more is read before the frame is taken.
    return m_madeStart == nullptr || !m_largePending.empty() || m_largeGot == m_madeReady;
}

void FrameParser::MadeReady(std::uint8_t* start, std::size_t ready) {
    // The ready length may only grow. A smaller one could fall below m_largeGot, and the unsigned
    // subtractions of m_madeReady - m_largeGot would wrap.
    if (LongPartToMake() == 0 || start == nullptr || ready > m_largeBinarySize || ready < m_madeReady) {
        return;
    }
    m_madeStart = start;
    m_madeReady = ready;
    PlacePending();
}

void FrameParser::GiveMadeLongPart(Bytes made) {
    if (LongPartToMake() == 0 || made.size() != m_largeBinarySize) {
        return;
    }
    // When the owner hands over the very buffer it announced, the placed bytes are already in it,
    // since moving a vector keeps its storage.
    if (m_madeStart != nullptr && made.data() != m_madeStart) {
        // Not the buffer the bytes went into: what is there so far goes along.
        std::memcpy(made.data(), m_madeStart, m_largeGot);
    }
    m_largeBinary = std::move(made);
    m_largeMade = true;
    m_madeStart = m_largeBinary.data();
    m_madeReady = m_largeBinarySize;
    // With the full size now ready, all waiting bytes fit: FeedLong never lets placed and waiting
    // bytes together exceed the declared size.
    PlacePending();
    Bytes().swap(m_largePending);
}

void FrameParser::PlacePending() {
    const std::size_t n = std::min(m_largePending.size(), m_madeReady - m_largeGot);
    if (n == 0) {
        return;
    }
    std::memcpy(m_madeStart + m_largeGot, m_largePending.data(), n);
    m_largeGot += n;
    // Bytes that found no room yet stay in arrival order at the front, for the next call to place.
    m_largePending.erase(m_largePending.begin(), m_largePending.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes FrameParser::EndStream() {
    // Only a part held in m_largeBinary is handed out. A buffer the owner has not yet given over
    // remains the owner's, and the parser merely forgets its pointer to it.
    Bytes taken = std::move(m_largeBinary);
    m_largeBinary = Bytes();
    Bytes().swap(m_largePending);
    Bytes().swap(m_largeHead);
    Bytes().swap(m_buffer);
    m_offset = 0;
    m_large = false;
    m_largeWhole = false;
    m_largeMadeAway = false;
    m_largeMade = false;
    m_madeStart = nullptr;
    m_madeReady = 0;
    m_largeGot = 0;
    m_largeCrcGot = 0;
    m_largeBinarySize = 0;
    m_broken = true;
    return taken;
}

void FrameParser::TryStartLong() {
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < kHeaderSize) {
        return;
    }
    const std::uint8_t* head = m_buffer.data() + m_offset;
    const std::size_t textSize = ReadBigEndian(head + 6, 2);
    const std::size_t binarySize = ReadBigEndian(head + 8, 4);
    // Its text in, and more of it than that: the binary part has begun to arrive.
    if (binarySize < kLongBinary || binarySize > m_maxBinary || std::memcmp(head, kMagic, sizeof kMagic) != 0 ||
        available <= kHeaderSize + textSize || available >= kHeaderSize + textSize + binarySize + kCrcSize) {
        return;
    }
    m_large = true;
    m_largeWhole = false;
    // Header and text must be copied before m_buffer is cleared below, because head points into
    // it.
    m_largeHead.assign(head, head + kHeaderSize + textSize);
    m_largeBinarySize = binarySize;
    m_largeGot = 0;
    m_largeMadeAway = m_ownerMakes && binarySize >= kMadeAway;
    m_largeMade = false;
    m_madeStart = nullptr;
    m_madeReady = 0;
    m_largeBinary = Bytes();
    Bytes().swap(m_largePending);
    if (!m_largeMadeAway) {
        m_largeBinary.reserve(binarySize);
    }
    m_largeCrcGot = 0;
    // What of it came with the header (one read at most) goes to its place; the buffer is left empty. The
    // count taken is all of it: the frame is not whole (checked above), so none of these bytes is the next one's.
    const std::size_t begun = m_offset + kHeaderSize + textSize;
    (void)FeedLong(m_buffer.data() + begun, m_buffer.size() - begun);
    m_buffer.clear();
    m_offset = 0;
    Fit();
}

std::size_t FrameParser::FeedLong(const std::uint8_t* bytes, std::size_t size) {
    // The waiting bytes count too; otherwise checksum bytes could be taken for the binary part
    // while some of it is still pending.
    const std::size_t toBinary = std::min(size, m_largeBinarySize - LongArrived());
    if (m_largeMade) {
        std::memcpy(m_largeBinary.data() + m_largeGot, bytes, toBinary);
        m_largeGot += toBinary;
    } else if (m_largeMadeAway) {
        // Into the ready part of the owner's buffer; the rest waits until more of it is ready.
        std::size_t placed = 0;
        // Once anything waits, new bytes must queue behind it even if room has opened, or they
        // would land at an earlier place than theirs.
        if (m_madeStart != nullptr && m_largePending.empty()) {
            placed = std::min(toBinary, m_madeReady - m_largeGot);
            std::memcpy(m_madeStart + m_largeGot, bytes, placed);
            m_largeGot += placed;
        }
        m_largePending.insert(m_largePending.end(), bytes + placed, bytes + toBinary);
    } else {
        // Into the reserved part.
        m_largeBinary.insert(m_largeBinary.end(), bytes, bytes + toBinary);
        m_largeGot += toBinary;
    }
    // The checksum may itself be split between reads. With 5 bytes given and 2 of the part
    // missing, 2 go to the part, 2 to the checksum, and the return value 4 leaves the last byte to
    // the caller.
    const std::size_t toCrc = std::min(size - toBinary, kCrcSize - m_largeCrcGot);
    std::memcpy(m_largeCrc + m_largeCrcGot, bytes + toBinary, toCrc);
    m_largeCrcGot += toCrc;
    m_largeWhole = m_largeCrcGot == kCrcSize;
    return toBinary + toCrc;
}

FrameParser::Event FrameParser::TakeLong() {
    const std::size_t textSize = m_largeHead.size() - kHeaderSize;
    const std::uint8_t* text = m_largeHead.data() + kHeaderSize;
    // The checksum covers text and binary part, so it is computed before the binary is moved into
    // the event. The event carries both even when the checksum is wrong.
    const std::array<std::uint8_t, 2> crc = FrameCrc(std::string_view(reinterpret_cast<const char*>(text), textSize),
                                                     m_largeBinary.data(), m_largeBinary.size());
    Event event;
    event.kind = crc[0] == m_largeCrc[0] && crc[1] == m_largeCrc[1] ? Event::Kind::Frame : Event::Kind::BadCrc;
    event.text = UpToZero(text, textSize);
    event.binary = std::move(m_largeBinary);
    m_largeBinary = Bytes();
    Bytes().swap(m_largeHead);
    m_large = false;
    m_largeWhole = false;
    m_largeCrcGot = 0;
    m_largeBinarySize = 0;
    m_largeGot = 0;
    m_largeMadeAway = false;
    m_largeMade = false;
    m_madeStart = nullptr;
    m_madeReady = 0;
    return event;
}

void FrameParser::Grow(std::size_t needed) {
    // Room ahead in proportion to what has arrived keeps the copying of a long frame linear; what its header
    // claims only caps that room.
    std::size_t capacity = CapacityBound(needed);
    if (m_buffer.size() >= kHeaderSize) {
        const std::uint8_t* head = m_buffer.data();
        const std::size_t frame = kHeaderSize + ReadBigEndian(head + 6, 2) + ReadBigEndian(head + 8, 4) + kCrcSize;
        // The declared frame size can lower the reservation but not raise it, and never below
        // needed, since bytes of later frames may also be held.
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
    // A vector does not give up capacity when it is cleared or erased from, so the held bytes are
    // copied into a fresh one and the roomy one is freed on return.
    Bytes kept(m_buffer.begin(), m_buffer.end());
    m_buffer.swap(kept);
}

// Needs a full header at m_offset, which Next has checked; the subtraction for the arrived text
// would wrap otherwise.
FrameParser::Event FrameParser::Failure(Event::Kind kind, std::size_t textSize) {
    m_broken = true;
    const std::uint8_t* text = m_buffer.data() + m_offset + kHeaderSize;
    const std::size_t arrived = std::min(textSize, m_buffer.size() - m_offset - kHeaderSize);
    Event event;
    event.kind = kind;
    event.text = UpToZero(text, arrived);
    // The search starts at position 1, so a leading "|" does not end a command: "20" cut short is
    // incomplete, "207|" is complete.
    event.commandComplete = arrived == textSize || event.text.find('|', 1) != std::string::npos;
    Bytes().swap(m_buffer);
    m_offset = 0;
    return event;
}

std::optional<FrameParser::Event> FrameParser::Next() {
    if (m_broken) {
        return std::nullopt;
    }
    if (m_large) {
        // A part made by the owner can have all its bytes and checksum in and still wait here,
        // because its buffer has not been handed over.
        if (!m_largeWhole || (m_largeMadeAway && !m_largeMade)) {
            return std::nullopt;
        }
        Event event = TakeLong();
        // The bytes behind the taken frame may already begin another long one, which Feed could
        // not start while this one was held.
        TryStartLong();
        return event;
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
    m_offset += total;
    event.binary.assign(binary, binary + binarySize);
    if (m_offset == m_buffer.size()) {
        // The frame's bytes are not kept while it is served.
        m_buffer.clear();
        m_offset = 0;
        Fit();
    } else {
        // This may clear m_buffer, so it runs only after text and binary have been copied into the
        // event.
        TryStartLong();
    }
    return event;
}

} // namespace wire
