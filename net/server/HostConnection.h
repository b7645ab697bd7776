#pragma once

#include "net/server/LongPartMaker.h"
#include "net/server/RequestControl.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/AsyncSocket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One client's connection as the service's host keeps it: its socket and parser, its request waiting or
// served, its part of the memory account, and the times the sweep judges it by.
namespace wire {

struct HostConnection {
    using TimePoint = std::chrono::steady_clock::time_point;

    std::uint64_t id = 0;
    std::string peer;
    // Set for a client over a cap: its first request is answered with it, then it goes.
    std::string refusal;
    std::unique_ptr<net::AsyncSocket> socket;
    FrameParser parser;
    TimePoint connectedAt;
    TimePoint lastByte;
    // When its last request came whole or was answered.
    TimePoint lastDone;
    // The frame being received: when its first byte came and how many have come.
    TimePoint frameSince;
    std::size_t frameBytes = 0;
    bool framed = false; // a whole request has come
    // A whole request waiting for its turn.
    std::optional<Message> held;
    // Its held request was taken in this turn of the loop (so its client has not waited).
    bool justTaken = false;
    // A worker serves its request; its next one waits.
    bool busy = false;
    std::shared_ptr<RequestControl> control;
    // Not read until its frame on the way has room in the memory account, since then.
    bool waitingRoom = false;
    TimePoint waitingSince;
    // The buffer of its long part as it is made away from the event loop, and whether a step of it is being
    // made.
    std::shared_ptr<LongPartMaker::Part> making;
    bool makingStep = false;
    bool closing = false;
    // The declared length of its frame on the way, once the account has room for it; when it had the room,
    // and the frame's bytes that had come then.
    std::size_t reserved = 0;
    TimePoint grantedAt;
    std::size_t grantedBytes = 0;
    // The bytes of its request on a worker.
    std::size_t serving = 0;
    // Its part of the memory account: frames and requests, and its replies not yet taken.
    std::size_t counted = 0;
    std::size_t unsentCounted = 0;
    // The taking of its reply: the unsent bytes at the start of the watched stretch and when that began,
    // the last time any byte was taken, and whether the last stretch went below the slow rate.
    std::size_t sendMark = 0;
    TimePoint sendMarkTime;
    TimePoint sendProgress;
    std::size_t lastUnsent = 0;
    bool slowReader = false;
    bool gone = false;

    explicit HostConnection(std::size_t maxBinary) : parser(maxBinary) { parser.LetOwnerMakeLongParts(); }

    void RestartFrameClock(TimePoint now) {
        lastByte = now;
        frameSince = now;
        frameBytes = 0;
    }
    // Its frame on the way waits for room in the account, or for more of its long part's buffer to be made.
    bool AwaitsRoom() const { return waitingRoom || parser.AwaitsMaking(); }
    bool HeldBack() const { return busy || held || AwaitsRoom() || socket->PendingBytes() > 0; }
    // True when the peer has closed or the connection failed, also while its bytes are not read.
    bool PeerHasGone() const;
    // Bytes of the peer's waiting in the socket, not read yet.
    std::size_t BytesWaiting() const;
    // A reply starts to leave: the taking of it is watched from now.
    void BeginSending(TimePoint now);
    // Notes how much of its replies is still unsent; each watched stretch of `window` tells whether the
    // peer took less than minRate a second.
    void WatchSending(TimePoint now, std::chrono::milliseconds window, std::size_t minRate);
};

} // namespace wire
