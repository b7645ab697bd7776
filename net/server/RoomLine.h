#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// The frames that wait for room in the service's memory account, and those that hold room while their bytes
// arrive: the rules alone, without sockets. A frame that waits is let in by the room it needs, not by when it
// came, so that a clerk's short record is not held behind frames declared to fill the account; and a frame
// that holds room but arrives so slowly that it would keep it for minutes gives it up when a sender waits for
// room with its bytes ready.
namespace wire {

class RoomLine {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Waiter {
        std::uint64_t id = 0;
        std::size_t wanted = 0; // the room it still needs
        bool sending = false;   // its sender has bytes waiting in its socket
    };
    // The order in which waiting frames are let in as room frees (they come in the order they came): those
    // whose senders wait with their bytes first, the smallest of them first; then the others (a sender that
    // has nothing more to send holds no one up) in the order they came. The first that does not fit waits
    // for more room, and those after it wait behind it.
    static std::vector<Waiter> Order(std::vector<Waiter> waiters);

    struct Arriving {
        std::uint64_t id = 0;
        std::size_t remaining = 0;         // bytes of its frame still to come
        std::size_t reserved = 0;          // the room it holds
        std::size_t arrivedSinceGrant = 0; // bytes that came since it had the room
        TimePoint grantedAt;
    };
    // While a sender waits with its bytes for `needed` more room than is free: the frames holding room that give
    // it up, those that would take longest to arrive at their pace since they had the room first, until as
    // much is free. A frame gives its room up only once it has had `grace` to show its pace, and only when at
    // that pace it would need longer than `limit` more.
    static std::vector<std::uint64_t> GiveUp(std::vector<Arriving> arriving, std::size_t needed, TimePoint now,
                                             std::chrono::milliseconds grace, std::chrono::milliseconds limit);
};

} // namespace wire
