// The program is told to end (a logout, a request to end: every event loop ends) while work runs on a worker: the
// window thread waits for the work's end without spinning, and still serves what the work asks of it meanwhile.
#include "app/work/LongWork.h"
#include "platform/ui/OffWindowThread.h"

#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// More of the window thread's CPU than waiting for a second and a half costs it, far less than spinning takes.
constexpr auto kSpinning = 300ms;
constexpr auto kWatched = 1500ms;

std::chrono::milliseconds CpuOf(clockid_t thread) {
    timespec t{};
    clock_gettime(thread, &t);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(t.tv_sec) +
                                                                 std::chrono::nanoseconds(t.tv_nsec));
}

struct Road {
    const char* name;
    std::function<void(const std::function<void()>&)> run;
};

TEST(QuitDuringWork, TheWindowThreadWaitsWithoutSpinningAndStillServesTheWork) {
    EnsureApp();
    clockid_t windowThread{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &windowThread), 0);
    const Road roads[] = {
        {"long work on a worker",
         [](const std::function<void()>& work) {
             LongWork("正在导入，请稍候...").OnWorker([&](ui::WorkMonitor&) { work(); });
         }},
        {"work off the window thread", [](const std::function<void()>& work) { ui::RunOffWindowThread(work); }},
    };
    for (const Road& road : roads) {
        auto quitAsked = std::make_shared<std::atomic<bool>>(false);
        // Outlives the row: without the mend the request is served only at some later turn of the loop.
        auto served = std::make_shared<std::atomic<bool>>(false);
        std::chrono::milliseconds used{0};
        bool servedInTime = false;
        auto work = [&] {
            const auto asked = Clock::now() + 10s;
            while (!*quitAsked && Clock::now() < asked) {
                std::this_thread::sleep_for(5ms);
            }
            const std::chrono::milliseconds before = CpuOf(windowThread);
            // What the work asks of the window thread (a report, a request to the data channel).
            QMetaObject::invokeMethod(
                qApp, [served] { *served = true; }, Qt::QueuedConnection);
            const auto until = Clock::now() + kWatched;
            while (Clock::now() < until && CpuOf(windowThread) - before < kSpinning) {
                std::this_thread::sleep_for(10ms);
                servedInTime = servedInTime || *served;
            }
            used = CpuOf(windowThread) - before;
        };
        // As in the program: the work runs inside the program's loop, which is told to end while it runs.
        QTimer::singleShot(0, qApp, [&] {
            QTimer::singleShot(50ms, qApp, [quitAsked] {
                QCoreApplication::exit(0);
                *quitAsked = true;
            });
            road.run(work);
        });
        QApplication::exec();
        EXPECT_TRUE(*quitAsked) << road.name;
        EXPECT_TRUE(servedInTime) << road.name << ": the window thread served nothing after the quit";
        EXPECT_LT(used.count(), kSpinning.count()) << road.name << ": the window thread spun";
    }
}

} // namespace
