#pragma once

#include "net/wire/Frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wire {

// Frames out of the byte stream of one connection, however the bytes are cut into reads: the magic is
// checked as soon as 12 bytes are there, a frame is taken once its T + B + 14 bytes are there, and the
// bytes after it stay for the next. A wrong magic or a binary part over the cap ends the stream: nothing
// after it is a frame. The buffer grows with the bytes that arrive; a long binary part once it begins to
// arrive takes the room its header declares (the service has counted it in its memory account by then).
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
    // Room at the end of the long binary part on its way for up to `most` of its next bytes, so that a read
    // puts them straight in their place; empty when no such part is on its way (its checksum and what follows
    // come through Feed). Placed must tell how many the read put there (0 when none) before anything else is
    // asked of the parser.
    std::span<std::uint8_t> Room(std::size_t most);
    void Placed(std::size_t size);
    // A binary part of kMadeAway bytes or more is not given room by the parser: touching that much new memory
    // would hold up the thread that reads. Its owner makes the part's buffer elsewhere as the part's bytes
    // arrive, one step of kMadeStep ahead of them, so that what the part costs is what has arrived and
    // never its declared size ahead. While the buffer is not ready for the next bytes the owner reads nothing
    // more of the stream; what arrived before (one read at most) is copied to its place once it is.
    // Only for an owner that asked for it (the service); a client's parser reserves such a part itself.
    static constexpr std::size_t kMadeAway = 4u << 20;
    static constexpr std::size_t kMadeStep = 2u << 20;
    void LetOwnerMakeLongParts() { m_ownerMakes = true; }
    // The declared size of the long part whose buffer the owner makes (0: none is being made).
    std::size_t LongPartToMake() const;
    // How far the owner is to have the buffer ready now (one step past what has arrived, never past the
    // part): more than it has made, or 0 when nothing more is wanted yet.
    std::size_t ReadyWanted() const;
    // The buffer's start and how much of it is ready for the part's bytes (the owner keeps the buffer until
    // it is made whole; it never moves).
    void MadeReady(std::uint8_t* start, std::size_t ready);
    // The buffer made whole (of the part's size), handed over: the parser owns it from now on.
    void GiveMadeLongPart(Bytes made);
    // The owner is to read nothing more of the stream until more of the part's buffer is ready.
    bool AwaitsMaking() const;
    // How much of the long part's buffer the owner has made (0 when it makes none).
    std::size_t LongPartMade() const { return m_madeReady; }
    // The stream ends here: nothing more is taken from it, and the bytes held of a long part on its way are
    // handed out (so that its owner may let them go elsewhere than on the thread that reads).
    Bytes EndStream();
    // The next frame or failure, in stream order; nothing while a frame is incomplete or after a failure
    // was told.
    std::optional<Event> Next();

    bool Broken() const { return m_broken; }
    // True while bytes of an unfinished frame are held.
    bool HasPartialFrame() const { return !m_broken && ((m_large && !m_largeWhole) || m_buffer.size() > m_offset); }
    std::size_t MaxBinarySize() const { return m_maxBinary; }
    // The whole size its header declares of the frame on its way (its header in, the frame not yet whole,
    // within the cap); 0 when there is none.
    std::size_t PartialFrameSize() const;
    // The bytes the parser holds (those already taken included, until the next Feed) and its reserved size.
    std::size_t BufferedBytes() const;
    std::size_t BufferCapacity() const;

private:
    Event Failure(Event::Kind kind, std::size_t textSize);
    void Compact();
    void Grow(std::size_t needed);
    // Gives back what the held bytes no longer need.
    void Fit();

    // A frame whose binary part is long is received straight into a buffer of the part's declared size,
    // once its first bytes come (its header and text in and checked): each byte is copied once, from the
    // read into its place, and the part is handed over as it is, never put together or moved.
    static constexpr std::size_t kLongBinary = 64u << 10;
    // Starts receiving the frame at the unread bytes that way when it is a long one not yet whole.
    void TryStartLong();
    // Takes the bytes of the long frame up to its end; returns how many it took.
    std::size_t FeedLong(const std::uint8_t* bytes, std::size_t size);
    Event TakeLong();

    std::size_t m_maxBinary;
    Bytes m_buffer;
    std::size_t m_offset = 0; // start of the unread bytes
    bool m_broken = false;
    // The long frame on its way: its header and text, its binary part, its checksum.
    bool m_large = false;
    bool m_largeWhole = false;
    Bytes m_largeHead;
    Bytes m_largeBinary;
    std::size_t m_largeBinarySize = 0;
    std::size_t m_largeGot = 0; // bytes of the binary part arrived
    // The part's buffer is made by the owner (kMadeAway): m_largeGot of its bytes are in the buffer's ready
    // part, and those that came past it wait in m_largePending. Once handed over (m_largeMade) it has the
    // part's whole size.
    bool m_ownerMakes = false;
    bool m_largeMadeAway = false;
    bool m_largeMade = false;
    std::uint8_t* m_madeStart = nullptr;
    std::size_t m_madeReady = 0;
    Bytes m_largePending;
    // The bytes of the binary part that have arrived, placed or not.
    std::size_t LongArrived() const { return m_largeGot + m_largePending.size(); }
    // Places what waits for the made buffer as far as it is ready.
    void PlacePending();
    std::size_t m_roomAt = 0;   // the bytes of the binary part when its room was given
    std::size_t m_roomSize = 0; // the room given
    std::uint8_t m_largeCrc[kCrcSize] = {};
    std::size_t m_largeCrcGot = 0;
};

} // namespace wire
