// The service's worker threads: a thread that retires after its job leaves no job behind it.
#include "net/server/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>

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
            pool.Post([&] {
                if (++started == threads) {
                    allBusy.set_value();
                }
                postedFuture.wait();
                wire::WorkerPool::RetireThisThread();
            });
        }
        allBusy.get_future().wait();
        std::promise<void> ran;
        std::future<void> ranFuture = ran.get_future();
        pool.Post([&] { ran.set_value(); });
        posted.set_value();
        EXPECT_EQ(ranFuture.wait_for(30s), std::future_status::ready) << threads << " threads";
        if (ranFuture.wait_for(0s) != std::future_status::ready) {
            pool.Post([] {}); // lets the stranded job run, so the pool can end
            ranFuture.wait();
        }
    }
}

} // namespace
