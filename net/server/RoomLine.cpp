/*
 * Ranks waiting frames by sorting, and picks slow arriving ones by projecting their pace so far
 * onto the bytes they still lack. Both work on copies and keep no state, so acting on the result
 * is left to the caller.
 */
#include "net/server/RoomLine.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace wire {

std::vector<RoomLine::Waiter> RoomLine::Order(std::vector<Waiter> waiters) {
    std::stable_sort(waiters.begin(), waiters.end(), [](const Waiter& a, const Waiter& b) {
        if (a.sending != b.sending) {
            return a.sending;
        }
        // Two waiters that are not sending compare equal, so the stable sort leaves them in the
        // order given.
        return a.sending && a.wanted < b.wanted;
    });
    return waiters;
}

std::vector<std::uint64_t> RoomLine::GiveUp(std::vector<Arriving> arriving, std::size_t needed, TimePoint now,
                                            std::chrono::milliseconds grace, std::chrono::milliseconds limit) {
    // Seconds each still needs at its pace since it had the room (none: it would never arrive).
    std::vector<std::pair<double, const Arriving*>> slow;
    for (const Arriving& a : arriving) {
        const double had = std::chrono::duration<double>(now - a.grantedAt).count();
        if (now - a.grantedAt < grace) {
            continue;
        }
        const double rate = static_cast<double>(a.arrivedSinceGrant) / had;
        const double left =
            rate > 0 ? static_cast<double>(a.remaining) / rate : std::numeric_limits<double>::infinity();
        // For example, 1000 bytes in 10 s is 100 a second; 60000 remaining need 600 s, over a
        // limit of 300 s.
        if (left > std::chrono::duration<double>(limit).count()) {
            slow.emplace_back(left, &a);
        }
    }
    std::stable_sort(slow.begin(), slow.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint64_t> cut;
    std::size_t freed = 0;
    for (const auto& [left, a] : slow) {
        // The last one cut may free more than needed; if all the slow ones together free less,
        // they are still all returned.
        if (freed >= needed) {
            break;
        }
        cut.push_back(a->id);
        freed += a->reserved;
    }
    return cut;
}

} // namespace wire
