// The service's worker threads: a thread that retires after its job leaves no job behind it, and a job
// waits behind the others only for a thread to be free, never behind the making of their threads.
#include "net/server/WorkerPool.h"
#include "platform/sys/turns/ShortTurns.h"
#include "tests/platform/sys/TaskTurn.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A job posted while every thread finishes a long job and retires found no free thread and could make none
// (the retiring ones still counted): it must still run, without waiting for another job to be posted.
TEST(WorkerPool, AJobPostedWhileItsThreadsRetireStillRuns) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
        wire::WorkerPool pool(threads);
        std::promise<void> allBusy;
        std::promise<void> posted;
        std::shared_future<void> postedFuture = posted.get_future().share();
        std::atomic<std::size_t> started{0};
        for (std::size_t i = 0; i < threads; ++i) {
            // The future is the job's own copy: a retiring thread may still be leaving its wait when this turn's
            // locals are gone.
            pool.Post([&, postedFuture] {
                if (++started == threads) {
                    allBusy.set_value();
                }
                postedFuture.wait();
                wire::WorkerPool::RetireThisThread();
            });
        }
        allBusy.get_future().wait();
        auto ran = std::make_shared<std::promise<void>>();
        std::future<void> ranFuture = ran->get_future();
        pool.Post([ran] { ran->set_value(); });
        posted.set_value();
        EXPECT_EQ(ranFuture.wait_for(30s), std::future_status::ready) << threads << " threads";
        if (ranFuture.wait_for(0s) != std::future_status::ready) {
            pool.Post([] {}); // lets the stranded job run, so the pool can end
            ranFuture.wait();
        }
    }
}

// A burst of jobs waits for its threads to be made, one after another (on a crowded machine slowly): a job
// posted after the burst is taken by one of the first threads free, not after all of them. Once the pool
// has all its threads, jobs wait for one to be free and go in the order they came.
TEST(WorkerPool, AJobAfterABurstWaitsForNoneOfItsThreadsAndAFullPoolKeepsTheOrder) {
    constexpr int kBurst = 200;
    {
        wire::WorkerPool pool(256);
        std::atomic<int> rank{0};
        std::atomic<int> lastRank{-1};
        // The burst's jobs hold their threads until the last job is posted: none is made free for it.
        std::promise<void> posted;
        std::shared_future<void> postedFuture = posted.get_future().share();
        auto done = std::make_shared<std::promise<void>>();
        for (int i = 0; i <= kBurst; ++i) {
            pool.Post([&, i, postedFuture, done] {
                const int mine = rank++;
                if (i == kBurst) {
                    lastRank = mine;
                } else {
                    postedFuture.wait();
                }
                if (mine == kBurst) {
                    done->set_value();
                }
            });
        }
        posted.set_value();
        ASSERT_EQ(done->get_future().wait_for(30s), std::future_status::ready);
        EXPECT_LT(lastRank.load(), kBurst / 2);
    }
    {
        wire::WorkerPool pool(1);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // What a job touches after it lets the test on is its own: the test's locals may be gone by then.
        auto busy = std::make_shared<std::promise<void>>();
        pool.Post([busy, released] {
            busy->set_value();
            released.wait();
        });
        busy->get_future().wait();
        std::mutex lock;
        std::vector<int> order;
        auto done = std::make_shared<std::promise<void>>();
        for (int i = 0; i < 3; ++i) {
            pool.Post([&, i, done] {
                const std::lock_guard<std::mutex> hold(lock);
                order.push_back(i);
                if (order.size() == 3) {
                    done->set_value();
                }
            });
        }
        release.set_value();
        ASSERT_EQ(done->get_future().wait_for(30s), std::future_status::ready);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    }
}

// A worker waits for its next job with short turns on a CPU, so that a request posted on a busy machine does not wait
// for the task on the worker's CPU to use up its turn; the job runs with the system's turns.
TEST(WorkerPool, AWorkerWaitsWithShortTurnsAndWorksWithTheSystems) {
    if (systest::TurnOf(0) == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a thread";
    }
    wire::WorkerPool pool(1);
    auto seen = std::make_shared<std::promise<std::pair<int, std::uint64_t>>>();
    pool.Post([seen] { seen->set_value({static_cast<int>(::gettid()), systest::TurnOf(0)}); });
    const auto [worker, working] = seen->get_future().get();
    EXPECT_NE(working, sys::kShortTurnNanoseconds);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (systest::TurnOf(worker) != sys::kShortTurnNanoseconds && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(systest::TurnOf(worker), sys::kShortTurnNanoseconds) << "waiting for its next job";
}

} // namespace
