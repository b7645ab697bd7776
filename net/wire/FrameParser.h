#pragma once

#include "net/wire/Frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wire {

// Frames out of the byte stream of one connection, however the bytes are cut into reads: the magic is
// checked as soon as 12 bytes are there, a frame is taken once its T + B + 14 bytes are there, and the
// bytes after it stay for the next. A wrong magic or a binary part over the cap ends the stream: nothing
// after it is a frame. The buffer grows with the bytes that arrive, never with what a header claims, so a
// peer costs no more memory than it has sent.
class FrameParser {
public:
    // Room kept ahead of the held bytes: as much again as is held, at least kMinAhead, at most kMaxAhead.
    static constexpr std::size_t kMinAhead = 4u << 10;
    static constexpr std::size_t kMaxAhead = 128u << 20;
    // The most the buffer ever reserves while it holds this many bytes.
    static std::size_t CapacityBound(std::size_t held);

    struct Event {
        enum class Kind { Frame, BadCrc, BadMagic, Oversized };
        Kind kind = Kind::Frame;
        // The text part up to its first zero byte. For a broken stream, as much of it as has arrived.
        std::string text;
        Bytes binary;
        // For a broken stream: true when the text shows its whole command (a "|" arrived, or all of the text).
        bool commandComplete = true;
    };

    explicit FrameParser(std::size_t maxBinarySize);

    void Feed(const std::uint8_t* bytes, std::size_t size);
    // The next frame or failure, in stream order; nothing while a frame is incomplete or after a failure
    // was told.
    std::optional<Event> Next();

    bool Broken() const { return m_broken; }
    // True while bytes of an unfinished frame are held.
    bool HasPartialFrame() const { return !m_broken && (m_buffer.size() > m_offset || m_chunked > 0); }
    std::size_t MaxBinarySize() const { return m_maxBinary; }
    // The whole size its header declares of the frame on its way (its header in, the frame not yet whole,
    // within the cap); 0 when there is none.
    std::size_t PartialFrameSize() const;
    // The bytes the buffer holds (those already taken included, until the next Feed) and its reserved size.
    std::size_t BufferedBytes() const { return m_buffer.size() + m_chunked; }
    std::size_t BufferCapacity() const;

private:
    Event Failure(Event::Kind kind, std::size_t textSize);
    void Compact();
    void Grow(std::size_t needed);
    // Gives back what the held bytes no longer need.
    void Fit();

    // A long frame arrives in chunks of this size, put together once it is whole: its growth never copies
    // what has arrived (a peer that never finishes one costs the service no copying).
    static constexpr std::size_t kChunk = 1u << 20;
    // The bytes of the frame being received: chunks, then (once it is whole) m_buffer.
    void FeedChunks(const std::uint8_t* bytes, std::size_t size);
    // The frame's size from the header at the start of the buffer; 0 while the header has not come.
    std::size_t FrameSizeAtStart() const;

    std::size_t m_maxBinary;
    Bytes m_buffer;
    std::vector<Bytes> m_chunks;
    std::size_t m_chunked = 0;   // bytes in the chunks
    std::size_t m_frameSize = 0; // of the frame in the chunks
    std::size_t m_offset = 0;    // start of the unread bytes
    bool m_broken = false;
};

} // namespace wire
