// The gate in front of the database while the log has grown long beside readers that never pause.
#include "net/server/LogGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using wire::LogGate;

constexpr std::uint64_t kLimit = 100;

TEST(LogGate, PastTheLimitNewRequestsWaitUntilTheRunningOnesHaveEndedAndTheLogIsEmptied) {
    LogGate gate(kLimit, 10s);
    gate.Enter();
    gate.Enter();
    // Under the limit, or past it with nobody else running (that one emptied it or could not): open.
    gate.Leave(kLimit - 1);
    EXPECT_FALSE(gate.IsClosed());
    gate.Enter();
    gate.Leave(kLimit);
    ASSERT_TRUE(gate.IsClosed());

    std::atomic<bool> passed{false};
    std::thread next([&] {
        gate.Enter();
        passed = true;
        gate.Leave(0);
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(passed) << "a new request went past a closed gate";
    // The last running one empties the log as it leaves: the gate opens and the limit stands as it was.
    gate.Leave(0);
    next.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(gate.IsClosed());
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

TEST(LogGate, ACrowdOfSlowReadersThatKeepEndingIsWaitedForPastTheWaitAndTheLimitStands) {
    // A busy machine: each of the running readers takes longer than the wait, but they keep ending.
    LogGate gate(kLimit, 1s);
    for (int i = 0; i < 4; ++i) {
        gate.Enter();
    }
    gate.Leave(kLimit);
    ASSERT_TRUE(gate.IsClosed());
    std::atomic<bool> passed{false};
    std::thread next([&] {
        gate.Enter();
        passed = true;
        gate.Leave(0);
    });
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(600ms);
        gate.Leave(kLimit);
    }
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(passed) << "the gate opened while the running readers were still ending";
    // The last one empties the log, slowly on a busy disk: the gate stays closed for it.
    gate.Emptying(true);
    std::this_thread::sleep_for(1200ms);
    EXPECT_FALSE(passed) << "the gate opened while the last reader was emptying the log";
    gate.Leave(0, true);
    next.join();
    EXPECT_FALSE(gate.IsClosed());
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

TEST(LogGate, ACopyBegunWhileOpenIsWaitedForOnceTheGateClosesAndACalledOffRequestLeavesAtOnce) {
    LogGate gate(kLimit, 300ms);
    gate.Enter();
    gate.Emptying(true); // the last request copies the log after its reply
    gate.Enter();        // one that came meanwhile ends past the limit: the gate closes
    gate.Leave(kLimit);
    ASSERT_TRUE(gate.IsClosed());
    std::atomic<bool> passed{false};
    std::thread next([&] {
        passed = gate.Enter();
        gate.Leave(0);
    });
    std::atomic<bool> calledOff{false};
    std::atomic<bool> left{false};
    std::thread stopped([&] {
        EXPECT_FALSE(gate.Enter([&] { return calledOff.load(); }));
        left = true;
    });
    std::this_thread::sleep_for(900ms);
    EXPECT_FALSE(passed) << "the gate opened by its wait while the log was being copied";
    // The service stops: a request waiting at the gate goes without waiting for the copy.
    calledOff = true;
    for (int i = 0; i < 100 && !left; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(left) << "a request called off stayed at the gate";
    EXPECT_FALSE(passed);
    gate.Leave(0, true);
    next.join();
    stopped.join();
    EXPECT_TRUE(passed);
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

TEST(LogGate, ALongReaderHoldsTheGateNoLongerThanItsWaitAndFewerTimesAsTheLogGrows) {
    LogGate gate(kLimit, 300ms);
    gate.Enter(); // the long reader
    std::uint64_t log = 0;
    int closed = 0;
    std::chrono::steady_clock::duration longest{};
    for (int i = 0; i < 40; ++i) {
        const auto start = std::chrono::steady_clock::now();
        gate.Enter();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        log += 25;
        gate.Leave(log);
        closed += gate.IsClosed() ? 1 : 0;
    }
    // 1,000 written: closed at 100, 200, 400 and 800, each time opened by the wait, never refused.
    EXPECT_EQ(closed, 4);
    EXPECT_LT(longest, 2s);
    EXPECT_EQ(gate.ClosesAt(), 16 * kLimit);
    // The reader ends last and empties the log: the limit is back.
    gate.Leave(0);
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

} // namespace
