// The rules of the line for room in the service's memory account.
#include "net/server/RoomLine.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using wire::RoomLine;

std::vector<std::uint64_t> Ids(const std::vector<RoomLine::Waiter>& waiters) {
    std::vector<std::uint64_t> ids;
    for (const RoomLine::Waiter& w : waiters) {
        ids.push_back(w.id);
    }
    return ids;
}

TEST(RoomLine, SendersWaitingWithTheirBytesGoFirstTheSmallestFirstTheOthersInTheOrderTheyCame) {
    const std::vector<RoomLine::Waiter> line = {
        {1, 250, false}, {2, 64, true}, {3, 5, true}, {4, 1, false}, {5, 64, true}};
    EXPECT_EQ(Ids(RoomLine::Order(line)), (std::vector<std::uint64_t>{3, 2, 5, 1, 4}));
}

TEST(RoomLine, AFrameGivesItsRoomUpOnlyWhenItWouldHoldItPastTheLimitTheSlowestFirstUntilEnoughIsFree) {
    const auto now = std::chrono::steady_clock::time_point{} + 1h;
    // remaining, reserved, arrived since it had the room, when it had it
    const std::vector<RoomLine::Arriving> arriving = {
        {1, 100u << 20, 128u << 20, 10u << 20, now - 5s}, // 2 MiB/s: 50 s more, within the limit
        {2, 200u << 20, 256u << 20, 350000, now - 5s},    // 70 KB/s: about 50 minutes more
        {3, 200u << 20, 256u << 20, 0, now - 2s},         // nothing yet, but within its grace
        {4, 60u << 20, 64u << 20, 0, now - 10s},          // nothing at all since it had the room
        {5, 250u << 20, 256u << 20, 1u << 20, now - 10s}, // 100 KB/s: about 40 minutes more
    };
    struct Case {
        const char* name;
        std::size_t needed;
        std::vector<std::uint64_t> cut;
    } cases[] = {
        {"a little room", 5u << 20, {4}},
        {"more than the first gives", 100u << 20, {4, 2}},
        {"more than all the slow ones give", 2u << 30, {4, 2, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoomLine::GiveUp(arriving, c.needed, now, 3s, 60s), c.cut) << c.name;
    }
}

} // namespace
