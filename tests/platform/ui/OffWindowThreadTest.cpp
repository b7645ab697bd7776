// Work run off the window thread: the thread keeps handling events meanwhile, a bounded wait gives up at its
// bound and leaves the work to end alone, and a failure of the work comes back to the caller.
#include "platform/ui/OffWindowThread.h"
#include "tests/platform/ui/WidgetApp.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(OffWindowThread, TheWorkRunsElsewhileTheEventsGoOn) {
    EnsureWidgetApp();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20ms);
    QThread* ranOn = nullptr;
    ui::RunOffWindowThread([&ranOn] {
        ranOn = QThread::currentThread();
        std::this_thread::sleep_for(600ms);
    });
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_GE(ticks, 3) << "the timer fired while the work ran";
}

TEST(OffWindowThread, ABoundedWaitGivesUpAndTheWorkEndsAlone) {
    EnsureWidgetApp();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(ui::RunOffWindowThread(
        [ended] {
            std::this_thread::sleep_for(1500ms);
            *ended = true;
        },
        200ms));
    EXPECT_FALSE(ended->load());
    for (int i = 0; i < 100 && !ended->load(); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ended->load());
    EXPECT_TRUE(ui::RunOffWindowThread([] {}, 5000ms));
}

TEST(OffWindowThread, AFailureOfTheWorkComesBack) {
    EnsureWidgetApp();
    EXPECT_THROW(ui::RunOffWindowThread([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
}
