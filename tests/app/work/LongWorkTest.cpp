// Long work keeps its window alive, returns its result or its error on the UI thread, and cannot be
// started twice while it runs.
#include "app/dialogs/CDlgProgress.h"
#include "app/dialogs/CDlgWait.h"
#include "app/work/LongWork.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/sys/turns/ShortTurns.h"
#include "platform/ui/core/MessageBox.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/work/LongWorkRoadSupport.h"
#include "tests/platform/sys/TaskTurn.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr auto kWorkTime = 600ms;

class LongWorkTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(LongWorkTest, SlicesOnTheUiThreadKeepTheBusyBarMoving) {
    longworktest::BusyBarWatch counter;
    LongWork work("正在导入，请稍候...");
    const int result = work.InSlices([&](ui::WorkMonitor& monitor) {
        EXPECT_TRUE(LongWork::IsRunning());
        const auto end = std::chrono::steady_clock::now() + kWorkTime;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(2ms); // a slice of blocking work
            monitor.Tick();
        }
        SaveScreen(*work.WaitWindow(), "long_work_wait");
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_GE(counter.paints, 5);
    EXPECT_NE(counter.lastBand, counter.firstBand) << "the band moved between the paints";
    EXPECT_EQ(work.WaitWindow(), nullptr) << "the window is gone";
    EXPECT_FALSE(LongWork::IsRunning());
}

TEST_F(LongWorkTest, AWorkerThreadGivesItsResultAndProgressBackOnTheUiThread) {
    const QThread* ui = QThread::currentThread();
    const QThread* ranOn = nullptr;
    int shownPercent = -1;
    std::string shownText;
    std::atomic<bool> seen{false};
    LongWork work("正在备份...", LongWork::Window::Progress);
    // The UI thread looks at the progress window while the worker waits after its report.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (CDlgProgress* progress = work.ProgressWindow()) {
            shownPercent = progress->ProgressBar()->value();
            shownText = progress->GetDlgItemText(CDlgProgress::kMessageId);
            seen = shownPercent == 40 && shownText == "正在写入备份文件...";
        }
    });
    look.start(10);
    const std::string result = work.OnWorker([&](ui::WorkMonitor& monitor) {
        ranOn = QThread::currentThread();
        monitor.SetPos(40);
        monitor.SetText("正在写入备份文件...");
        monitor.Tick();
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!seen && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        return std::string("备份完成");
    });
    look.stop();
    EXPECT_EQ(result, "备份完成");
    EXPECT_NE(ranOn, ui);
    EXPECT_EQ(shownPercent, 40);
    EXPECT_EQ(shownText, "正在写入备份文件...");
}

// A clerk's reads, one after another (a record opened, its attachment rows, its first page's picture): each is
// handed to a worker waiting for it, not to a thread started for it, which on a busy machine waits for a CPU first.
TEST_F(LongWorkTest, WorksOneAfterAnotherAreHandedToTheWorkersKeptForThem) {
    constexpr int kWorks = 10;
    std::set<pid_t> workers;
    for (int k = 0; k < kWorks; ++k) {
        workers.insert(LongWork("正在打开文件，请耐心等待...").OnWorker([](ui::WorkMonitor&) { return ::gettid(); }));
        QTest::qWait(20); // a worker that told its end has gone back to wait by now, also on a busy machine
    }
    EXPECT_FALSE(workers.count(::gettid()));
    EXPECT_LE(workers.size(), 3u) << "a thread per work";
}

// A hand-off is a wake-up on each side: the worker waits for its next work, and the window thread for the worker, with
// short turns on a CPU, so that on a busy machine neither waits for a CPU first; the work itself runs with the
// system's turns, and so does the window thread once its wait is over.
TEST_F(LongWorkTest, AHandOffsWaitsHaveShortTurnsAndItsWorkTheSystems) {
    const std::uint64_t own = systest::TurnOf(0);
    if (own == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a thread";
    }
    const int window = static_cast<int>(::gettid());
    struct Seen {
        int worker = 0;
        std::uint64_t working = 0;
        std::uint64_t windowWaiting = 0;
    };
    const Seen seen = LongWork("正在打开文件，请耐心等待...").OnWorker([window](ui::WorkMonitor&) {
        return Seen{static_cast<int>(::gettid()), systest::TurnOf(0), systest::TurnOf(window)};
    });
    EXPECT_NE(seen.working, sys::kShortTurnNanoseconds);
    EXPECT_EQ(seen.windowWaiting, sys::kShortTurnNanoseconds);
    EXPECT_EQ(systest::TurnOf(0), own);
    // The worker goes back to wait once it has told its end.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (systest::TurnOf(seen.worker) != sys::kShortTurnNanoseconds && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(systest::TurnOf(seen.worker), sys::kShortTurnNanoseconds);
}

// Work started from the window thread's events while a worker runs (a cell's look-up during an import) does not
// wait behind it: the running work may wait for it.
TEST_F(LongWorkTest, WorkStartedWhileAWorkerRunsHasAWorkerOfItsOwn) {
    std::atomic<bool> innerDone{false};
    QTimer::singleShot(0, [&innerDone] {
        LongWork("正在读取，请稍候...").OnWorker([&innerDone](ui::WorkMonitor&) { innerDone = true; });
    });
    const bool innerRan = LongWork("正在导入，请稍候...").OnWorker([&innerDone](ui::WorkMonitor&) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!innerDone && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        return innerDone.load();
    });
    EXPECT_TRUE(innerRan);
}

TEST_F(LongWorkTest, TheWaitWindowAnimatesWhileAWorkerRuns) {
    longworktest::BusyBarWatch counter;
    LongWork work("正在生成模板，请稍候...");
    work.OnWorker([](ui::WorkMonitor&) { std::this_thread::sleep_for(kWorkTime); });
    EXPECT_GE(counter.paints, 5);
    EXPECT_NE(counter.lastBand, counter.firstBand);
}

TEST_F(LongWorkTest, NothingStartsTheWorkAgainWhileItRuns) {
    QWidget window;
    window.resize(200, 100);
    auto* start = new QPushButton(QStringLiteral("备份"), &window);
    auto* other = new QPushButton(QStringLiteral("恢复"), &window);
    other->move(0, 40);
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool disabledWhileRunning = false;
    LongWork work("正在备份...");
    work.Disable(start).InSlices([&](ui::WorkMonitor& monitor) {
        disabledWhileRunning = !start->isEnabled();
        QTest::mouseClick(other, Qt::LeftButton);
        QTest::keyClick(other, Qt::Key_Space);
        EXPECT_FALSE(window.close()) << "the window cannot be closed under the work";
        monitor.Tick();
    });
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(start->isEnabled()) << "enabled again afterwards";
    EXPECT_EQ(clicks, 0) << "the input was dropped, not kept for later";
    QApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input reaches the window again";
}

TEST_F(LongWorkTest, AnErrorOfTheWorkComesBackOnTheUiThreadAfterTheWindow) {
    QPushButton start(QStringLiteral("导入"));
    LongWork work("正在导入...");
    work.Disable(&start);
    EXPECT_THROW(
        static_cast<void>(work.OnWorker([](ui::WorkMonitor&) -> int { throw std::runtime_error("磁盘已满"); })),
        std::runtime_error);
    EXPECT_EQ(work.WaitWindow(), nullptr);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(LongWork::IsRunning());
}

TEST_F(LongWorkTest, AMessageOfTheWorkerIsShownAndAnsweredOnTheUiThread) {
    ui::InstallMessageBoxPresenter();
    const QThread* shownOn = nullptr;
    // The user answers the box that the work shows: the runner lets input reach it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<ui::MessageWindow*>(QApplication::activeModalWidget())) {
            shownOn = box->thread();
            QTest::mouseClick(box->Buttons().front(), Qt::LeftButton);
        }
    });
    answer.start(20);
    LongWork work("正在恢复...");
    const int answered =
        work.OnWorker([](ui::WorkMonitor&) { return ui::MessageBox("备份文件已损坏！", "提示", ui::MB_OK); });
    answer.stop();
    ui::SetPresenter({});
    EXPECT_EQ(answered, ui::IDOK);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
}

// A message raised while the wait window shows is read whole: the wait window steps aside while the box shows
// and comes back once it is answered, and a wait window due while a box shows waits for its answer.
TEST_F(LongWorkTest, TheWaitWindowStepsAsideWhileAMessageShowsAndComesBackAfter) {
    ui::InstallMessageBoxPresenter();
    bool waitHiddenUnderBox = false;
    bool boxSeen = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<ui::MessageWindow*>(QApplication::activeModalWidget())) {
            boxSeen = true;
            waitHiddenUnderBox = true;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (dynamic_cast<CDlgWait*>(top) != nullptr && top->isVisible()) {
                    waitHiddenUnderBox = false;
                }
            }
            SaveScreen(*box, "wait_window_steps_aside");
            QTest::mouseClick(box->Buttons().front(), Qt::LeftButton);
        }
    });
    answer.start(20);
    LongWork work("正在打开文件，请耐心等待...");
    bool waitShownBefore = false;
    bool waitShownAfter = false;
    work.InSlices([&](ui::WorkMonitor&) {
        waitShownBefore = work.WaitWindow() != nullptr && work.WaitWindow()->isVisible();
        ui::MessageBox("文档转换失败，无法显示该文件！\r\n再次打开可重试", "提示", ui::MB_OK | ui::MB_ICONWARNING);
        waitShownAfter = work.WaitWindow() != nullptr && work.WaitWindow()->isVisible();
    });
    answer.stop();
    ui::SetPresenter({});
    EXPECT_TRUE(waitShownBefore);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(waitHiddenUnderBox);
    EXPECT_TRUE(waitShownAfter);
}

TEST_F(LongWorkTest, AWindowAfterADelayShowsOnlyForWorkThatLastsAndTakesNoInputMeanwhile) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("查阅"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    LongWork quick("正在打开文件，请耐心等待...");
    quick.ShowAfter(200ms).InSlices([&](ui::WorkMonitor& monitor) {
        QTest::mouseClick(button, Qt::LeftButton);
        monitor.Tick();
        EXPECT_EQ(quick.WaitWindow(), nullptr) << "no window for work that is over at once";
    });
    EXPECT_EQ(clicks, 0) << "input is held off before the window shows";

    longworktest::BusyBarWatch counter;
    LongWork slow("正在打开文件，请耐心等待...");
    bool shown = false;
    slow.ShowAfter(200ms).InSlices([&](ui::WorkMonitor& monitor) {
        // Work that lasts: until its window showed and painted a few times (on a busy machine that takes longer).
        const auto end = std::chrono::steady_clock::now() + 30s;
        while ((slow.WaitWindow() == nullptr || counter.paints < 5) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(2ms);
            monitor.Tick();
        }
        shown = slow.WaitWindow() != nullptr;
    });
    EXPECT_TRUE(shown);
    EXPECT_GE(counter.paints, 5);
    EXPECT_EQ(slow.WaitWindow(), nullptr);
}

// The runner handed to the code below the windows: on the window thread under the wait window with the
// work's text, on a worker or in slices as asked; already off the window thread, at once on that thread.
TEST_F(LongWorkTest, TheRunnerHandedDownRunsWorkWhereItIsAsked) {
    const QThread* ui = QThread::currentThread();
    struct Case {
        const char* name;
        bool onWorker;
        bool fromOtherThread;
    };
    for (const Case& c :
         {Case{"worker", true, false}, Case{"slices", false, false}, Case{"off the window thread", true, true}}) {
        const QThread* ranOn = nullptr;
        const QThread* caller = nullptr;
        std::string shownText;
        const auto body = [&](ui::WorkMonitor& monitor) {
            ranOn = QThread::currentThread();
            const auto end = std::chrono::steady_clock::now() + 300ms;
            while (std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(2ms);
                monitor.Tick();
            }
        };
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* wait = dynamic_cast<CDlgWait*>(window); wait != nullptr && wait->isVisible()) {
                    shownText = wait->m_strMessage;
                }
            }
        });
        look.start(5);
        if (c.fromOtherThread) {
            std::thread other([&] {
                caller = QThread::currentThread();
                LongWork::Runner().Run("正在打开文件，请耐心等待...", c.onWorker, body);
            });
            other.join();
        } else {
            LongWork::Runner().Run("正在打开文件，请耐心等待...", c.onWorker, body);
        }
        look.stop();
        if (c.fromOtherThread) {
            EXPECT_EQ(ranOn, caller) << c.name;
            EXPECT_EQ(shownText, "") << c.name;
        } else {
            EXPECT_EQ(ranOn != ui, c.onWorker) << c.name;
            EXPECT_EQ(shownText, "正在打开文件，请耐心等待...") << c.name;
        }
        EXPECT_FALSE(LongWork::IsRunning()) << c.name;
    }
}

TEST_F(LongWorkTest, WorkInsideWorkSharesItsWindow) {
    longworktest::BusyBarWatch counter;
    LongWork outer("正在打开文件，请耐心等待...");
    bool innerWindow = true;
    outer.InSlices([&](ui::WorkMonitor&) {
        // The conversion of the document opened: on a worker, under the opening's window.
        LongWork inner("正在打开文件，请耐心等待...");
        inner.OnWorker([](ui::WorkMonitor&) { std::this_thread::sleep_for(kWorkTime); });
        innerWindow = inner.WaitWindow() != nullptr;
        EXPECT_TRUE(LongWork::IsRunning()) << "the outer work still runs";
    });
    EXPECT_FALSE(innerWindow);
    EXPECT_GE(counter.paints, 5) << "the outer window kept moving while the inner work ran";
    EXPECT_FALSE(LongWork::IsRunning());
}

} // namespace
