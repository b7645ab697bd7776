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
    const LogGate::Ticket a = *gate.Enter();
    const LogGate::Ticket b = *gate.Enter();
    // Under the limit, or past it with nobody else running (that one emptied it or could not): open.
    gate.Leave(a, kLimit - 1);
    EXPECT_FALSE(gate.IsClosed());
    const LogGate::Ticket c = *gate.Enter();
    gate.Leave(c, kLimit);
    ASSERT_TRUE(gate.IsClosed());

    std::atomic<bool> passed{false};
    std::thread next([&] {
        const LogGate::Ticket t = *gate.Enter();
        passed = true;
        gate.Leave(t, 0);
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(passed) << "a new request went past a closed gate";
    // The last running one empties the log as it leaves: the gate opens and the limit stands as it was.
    gate.Leave(b, 0);
    next.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(gate.IsClosed());
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

TEST(LogGate, ACrowdOfSlowReadersThatKeepEndingIsWaitedForPastTheWaitAndNoneIsStopped) {
    // A busy machine: each of the running readers takes longer than the wait, but they keep ending.
    LogGate gate(kLimit, 1s);
    std::atomic<int> stopped{0};
    std::vector<LogGate::Ticket> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(*gate.Enter({}, [&] { ++stopped; }));
    }
    gate.Leave(readers[0], kLimit);
    ASSERT_TRUE(gate.IsClosed());
    std::atomic<bool> passed{false};
    std::thread next([&] {
        const LogGate::Ticket t = *gate.Enter();
        passed = true;
        gate.Leave(t, 0);
    });
    for (int i = 1; i <= 2; ++i) {
        std::this_thread::sleep_for(600ms);
        gate.Leave(readers[static_cast<std::size_t>(i)], kLimit);
    }
    std::this_thread::sleep_for(600ms);
    EXPECT_FALSE(passed) << "the gate opened while the running readers were still ending";
    // The last one empties the log, slowly on a busy disk: the gate stays closed for it.
    gate.Emptying(true);
    std::this_thread::sleep_for(1200ms);
    EXPECT_FALSE(passed) << "the gate opened while the last reader was emptying the log";
    gate.Leave(readers[3], 0, true);
    next.join();
    EXPECT_FALSE(gate.IsClosed());
    EXPECT_EQ(gate.ClosesAt(), kLimit);
    EXPECT_EQ(stopped, 0);
}

TEST(LogGate, ACopyBegunWhileOpenIsWaitedForOnceTheGateClosesAndACalledOffRequestLeavesAtOnce) {
    LogGate gate(kLimit, 300ms);
    const LogGate::Ticket copying = *gate.Enter();
    gate.Emptying(true);                         // the last request copies the log after its reply
    const LogGate::Ticket other = *gate.Enter(); // one that came meanwhile ends past the limit: the gate closes
    gate.Leave(other, kLimit);
    ASSERT_TRUE(gate.IsClosed());
    std::atomic<bool> passed{false};
    std::thread next([&] {
        const std::optional<LogGate::Ticket> t = gate.Enter();
        passed = t.has_value();
        gate.Leave(*t, 0);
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
    gate.Leave(copying, 0, true);
    next.join();
    stopped.join();
    EXPECT_TRUE(passed);
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

TEST(LogGate, ALongReaderHoldingTheLogPastTheWaitIsStoppedThenEmptiesItAndTheLimitStands) {
    LogGate gate(kLimit, 300ms);
    std::atomic<int> stops{0};
    const LogGate::Ticket reader = *gate.Enter({}, [&] { ++stops; });
    const LogGate::Ticket write = *gate.Enter();
    gate.Leave(write, kLimit);
    ASSERT_TRUE(gate.IsClosed());
    const auto closed = std::chrono::steady_clock::now();
    std::atomic<bool> passed{false};
    std::thread next([&] {
        const LogGate::Ticket t = *gate.Enter();
        passed = true;
        gate.Leave(t, 0);
    });
    while (stops == 0 && std::chrono::steady_clock::now() - closed < 10s) {
        std::this_thread::sleep_for(10ms);
    }
    // Stopped once none had ended for the whole wait, and waited for: the gate stays closed until it has ended.
    EXPECT_EQ(stops, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - closed, 300ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(passed) << "the gate opened before the stopped reader ended";
    // It ends as the last and empties the log.
    gate.Finished(reader);
    gate.Emptying(true);
    gate.Leave(reader, 0, true);
    next.join();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(gate.ClosesAt(), kLimit);

    // A reader that does not end when told holds the gate one wait more, then the others go on beside it.
    const LogGate::Ticket stuck = *gate.Enter({}, [&] { ++stops; });
    const LogGate::Ticket again = *gate.Enter();
    gate.Leave(again, kLimit);
    const auto start = std::chrono::steady_clock::now();
    const LogGate::Ticket late = *gate.Enter();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(stops, 2);
    gate.Leave(late, kLimit);
    gate.Leave(stuck, 0);
}

TEST(LogGate, ALongWriterHoldsTheGateNoLongerThanItsWaitAndFewerTimesAsTheLogGrows) {
    LogGate gate(kLimit, 300ms);
    const LogGate::Ticket writer = *gate.Enter(); // a long write: it holds no view of the log, and goes on
    std::uint64_t log = 0;
    int closed = 0;
    std::chrono::steady_clock::duration longest{};
    for (int i = 0; i < 40; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const LogGate::Ticket t = *gate.Enter();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        log += 25;
        gate.Leave(t, log);
        closed += gate.IsClosed() ? 1 : 0;
    }
    // 1,000 written: closed at 100, 200, 400 and 800, each time opened by the wait, never refused.
    EXPECT_EQ(closed, 4);
    EXPECT_LT(longest, 2s);
    EXPECT_EQ(gate.ClosesAt(), 16 * kLimit);
    // The writer ends last and empties the log: the limit is back.
    gate.Leave(writer, 0);
    EXPECT_EQ(gate.ClosesAt(), kLimit);
}

} // namespace
