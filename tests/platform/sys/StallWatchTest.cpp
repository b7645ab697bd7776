#include "platform/sys/StallWatch.h"

#include "SysTestSupport.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <glib.h>

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using sys::StallWatch;

StallWatch::Config Limit(std::chrono::milliseconds limit, std::string log = {}) {
    StallWatch::Config config;
    config.limit = limit;
    config.logPath = std::move(log);
    return config;
}

long long StalledMs(const std::string& line) {
    std::smatch match;
    return std::regex_search(line, match, std::regex("停顿 ([0-9]+) ms")) ? std::stoll(match[1]) : -1;
}

class StallWatchTest : public SysTest {
protected:
    void SetUp() override {
        SysTest::SetUp();
        EnsureGuiApp();
    }
};

TEST_F(StallWatchTest, ABlockedWindowThreadWritesOneLineWithPlaceAndStack) {
    const std::string log = (m_root / "stalls.log").string();
    StallWatch watch(Limit(100ms, log));
    {
        const StallWatch::Place place([] { return std::string("命令 保存"); });
        std::this_thread::sleep_for(400ms);
    }
    const std::vector<std::string> lines = watch.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(StalledMs(lines[0]), 400);
    EXPECT_NE(lines[0].find("位置: 命令 保存"), std::string::npos) << lines[0];
    // The stack was taken while the thread slept.
    EXPECT_NE(lines[0].find("nanosleep"), std::string::npos) << lines[0];
    std::ifstream file(log);
    std::string written;
    std::getline(file, written);
    EXPECT_EQ(written, lines[0]);
}

TEST_F(StallWatchTest, EventsSentStraightFromInsideABlockDoNotHideIt) {
    StallWatch watch(Limit(100ms));
    QObject target;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(10ms);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&target, &event);
    }
    EXPECT_EQ(watch.Lines().size(), 1u);
}

TEST_F(StallWatchTest, AnIdleEventLoopAndShortBlocksAreNoStall) {
    StallWatch watch(Limit(100ms));
    QEventLoop loop;
    QTimer::singleShot(20ms, [] { std::this_thread::sleep_for(10ms); });
    QTimer::singleShot(400ms, &loop, &QEventLoop::quit);
    loop.exec();
    // On a busy machine the loop may wait for a CPU past the limit: a line of the machine's, said so.
    for (const std::string& line : watch.Lines()) {
        EXPECT_TRUE(StallWatch::IsNotScheduled(line)) << line;
    }
}

TEST_F(StallWatchTest, WhileAWaitWindowShowsTheLooserLimitHoldsAndTheLineNamesTheWindow) {
    struct Row {
        const char* name;
        std::chrono::milliseconds block;
        bool stall;
    };
    const Row rows[] = {{"within the wait limit", 300ms, false}, {"the wait window frozen", 700ms, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StallWatch::Config config = Limit(100ms);
        config.waitLimit = 400ms;
        StallWatch watch(config);
        {
            const StallWatch::Place place([] { return std::string("长任务 正在备份数据，请稍候..."); });
            StallWatch::WaitWindowShown("正在备份数据，请稍候...");
            std::this_thread::sleep_for(row.block);
            StallWatch::WaitWindowHidden();
        }
        std::vector<std::string> lines = watch.Lines();
        if (!row.stall) {
            // On a busy machine the block may last longer for a wait for a CPU: the machine's, and said so.
            std::erase_if(lines, [](const std::string& line) { return StallWatch::IsNotScheduled(line); });
        }
        ASSERT_EQ(lines.size(), row.stall ? 1u : 0u);
        if (row.stall) {
            EXPECT_NE(lines[0].find("; 等待窗口: 正在备份数据，请稍候...; 位置: 长任务 正在备份数据"),
                      std::string::npos)
                << lines[0];
            EXPECT_FALSE(StallWatch::IsNotScheduled(lines[0])) << "asleep in our code: " << lines[0];
        }
    }
}

TEST_F(StallWatchTest, AWindowThreadBusyOnItsOwnWorkFailsWhateverTheLoad) {
    StallWatch watch(Limit(100ms));
    // Spent CPU, not wall time: on a busy machine the same work only takes longer.
    const auto cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto until = cpu() + 400ms;
    volatile unsigned long spin = 0;
    while (cpu() < until) {
        spin = spin + 1;
    }
    const std::vector<std::string> lines = watch.Lines();
    ASSERT_GE(lines.size(), 1u);
    bool ours = false;
    for (const std::string& line : lines) {
        ours = ours || !StallWatch::IsNotScheduled(line);
    }
    EXPECT_TRUE(ours) << lines[0];
    EXPECT_NE(lines[0].find("(CPU "), std::string::npos) << lines[0];
}

// The watched program of the test below: idles in its event loop until told to end, then writes its lines.
TEST_F(StallWatchTest, ChildIdlingUntilToldToEnd) {
    const char* folder = std::getenv("VELM_STALL_CHILD");
    if (folder == nullptr) {
        GTEST_SKIP() << "run by StoppedWhileIdleIsNotScheduled";
    }
    const std::string log = std::string(folder) + "/stalls.log";
    StallWatch watch(Limit(100ms, log));
    const std::string done = std::string(folder) + "/done";
    QEventLoop loop;
    // Ready once the loop turns: a child still starting on a busy machine is not idle in its loop.
    QTimer::singleShot(0, &loop, [folder] { std::ofstream(std::string(folder) + "/ready") << "ready"; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (std::filesystem::exists(done)) {
            loop.quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(60s, &loop, &QEventLoop::quit);
    loop.exec();
    watch.Lines();
}

// Stops the child with its window thread inside its event loop's poll. A stop that lands while the thread runs a
// handler (the watch's own beat, under load a long one) is a stall of that handler's: it is let go at once, too
// short to be written, and tried again. True once stopped idle; also when the kernel does not say where the
// thread was.
bool StopWhileIdleInItsLoop(pid_t child) {
    const std::string task = "/proc/" + std::to_string(child) + "/task/" + std::to_string(child);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::kill(child, SIGSTOP) != 0) {
            return false;
        }
        char state = '?';
        for (int i = 0; i < 2000 && state != 'T' && state != 't'; ++i) {
            std::ifstream stat(task + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
            if (state != 'T' && state != 't') {
                std::this_thread::sleep_for(1ms);
            }
        }
        std::ifstream syscall(task + "/syscall");
        std::string number;
        if (!(syscall >> number)) {
            return true;
        }
        const bool polling =
#ifdef SYS_poll
            number == std::to_string(SYS_poll) ||
#endif
            number == std::to_string(SYS_ppoll);
        if (polling) {
            return true;
        }
        ::kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + attempt % 7));
    }
    return false;
}

TEST_F(StallWatchTest, StoppedWhileIdleIsNotScheduled) {
    QProcess child;
    QStringList environment = QProcess::systemEnvironment();
    environment << QStringLiteral("VELM_STALL_CHILD=") + QString::fromStdString(m_root.string());
    child.setEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StallWatchTest.ChildIdlingUntilToldToEnd")});
    ASSERT_TRUE(child.waitForStarted(30000));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(m_root / "ready") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(std::filesystem::exists(m_root / "ready"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(StopWhileIdleInItsLoop(static_cast<pid_t>(child.processId())));
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGCONT), 0);
    std::this_thread::sleep_for(300ms);
    std::ofstream(m_root / "done") << "done";
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    std::ifstream file(m_root / "stalls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    bool stopped = false;
    for (const std::string& line : lines) {
        stopped = stopped || StalledMs(line) >= 900;
        EXPECT_TRUE(StallWatch::IsNotScheduled(line)) << line;
        // A gap all idle tells how much of its idle time was a wait for a CPU.
        EXPECT_TRUE(std::regex_search(line, std::regex("事件循环空闲 [0-9]+ ms，其中等CPU [0-9]+ ms"))) << line;
    }
    EXPECT_TRUE(stopped) << "no line for the second the program was stopped";
}

TEST_F(StallWatchTest, AStallIsTheMachinesOnlyForTheTimeTheThreadWaitedForItsLoopOrACpu) {
    struct Row {
        const char* name;
        long wall, cpu, loopWait, runDelay, idleRunDelay; // ms; runDelay -1: the kernel does not tell
        long otherThreadsCpu = 0;                         // the program's other threads' CPU time, ms
        int cpus = 8;                                     // the CPUs the window thread may use
        bool notScheduled = false;
    };
    const Row rows[] = {
        {"stopped while idle in its loop", 1000, 1, 990, 0, 0, 0, 8, true},
        {"a pure wait for a CPU", 900, 100, 0, 800, 0, 0, 8, true},
        {"woken from the poll late: the wait for a CPU is idle time", 900, 10, 890, 880, 880, 0, 8, true},
        {"a paint of a third of it, the rest waiting for a CPU", 366, 124, 0, 239, 0, 0, 8, true},
        {"waited 300 ms for a CPU, then 600 ms in a read", 930, 20, 0, 300, 0, 0, 8, false},
        {"waited 900 ms for a CPU, then 3 s in a read", 3950, 30, 30, 900, 0, 0, 8, false},
        {"woke 600 ms late from the poll, then 1.5 s in a read", 2120, 20, 610, 600, 600, 0, 8, false},
        {"the wait for a CPU inside the idle time counted once", 900, 50, 500, 500, 500, 0, 8, false},
        {"its CPU time alone passes the limit", 2000, 300, 0, 1700, 0, 0, 8, false},
        {"half running, half waiting for a CPU", 900, 200, 0, 450, 0, 0, 8, false},
        {"asleep in our code", 900, 0, 0, 5, 0, 0, 8, false},
        {"asleep in our code, the kernel tells no wait", 900, 10, 0, -1, 0, 0, 8, false},
        {"idle in its loop, the kernel tells no wait", 900, 10, 880, -1, 0, 0, 8, true},
        // The program's own threads took the CPU it waited for.
        {"CPU work starved by three threads of its own on its one CPU", 600, 150, 0, 450, 0, 450, 1, false},
        {"a sched_yield wait beside a spinner of its own", 3013, 20, 0, 2990, 0, 2990, 1, false},
        {"its own threads took half the CPU it waited for", 900, 100, 0, 800, 0, 400, 1, false},
        {"its own thread took an eighth of the CPUs", 900, 100, 0, 800, 0, 900, 8, true},
        {"its own threads busy while it idled: the idle time stays idle", 900, 10, 890, 880, 880, 900, 1, true},
    };
    for (const Row& row : rows) {
        StallWatch::Facts facts;
        facts.wall = std::chrono::milliseconds(row.wall);
        facts.cpu = std::chrono::milliseconds(row.cpu);
        facts.limit = 250ms;
        facts.loopWait = std::chrono::milliseconds(row.loopWait);
        facts.runDelay = std::chrono::milliseconds(row.runDelay);
        facts.idleRunDelay = std::chrono::milliseconds(row.idleRunDelay);
        facts.otherThreadsCpu = std::chrono::milliseconds(row.otherThreadsCpu);
        facts.cpus = row.cpus;
        EXPECT_EQ(StallWatch::NotScheduled(facts), row.notScheduled) << row.name;
    }
    EXPECT_TRUE(StallWatch::IsNotScheduled("2024-01-01 10:00:00.000 窗口线程停顿 900 ms (CPU 0 ms, 等CPU 0 ms, "
                                           "事件循环空闲 900 ms); 未调度; 位置: x"));
    EXPECT_FALSE(StallWatch::IsNotScheduled("2024-01-01 10:00:00.000 窗口线程停顿 900 ms (CPU 0 ms, 等CPU 0 ms, "
                                            "事件循环空闲 0 ms); 位置: 未调度"));
}

// Blocked on the display server, the window thread waits for the server's CPU as it would for its own: that wait
// is the machine's, and nothing else of the server's.
TEST_F(StallWatchTest, AGapBlockedOnTheDisplayServerIsTheMachinesOnlyForTheServersWaitForACpu) {
    enum Looks { OnDisplay, Elsewhere };
    struct Row {
        const char* name;
        long wall, cpu;
        Looks looks;
        long loopWait, runDelay, serverRunDelay; // ms; serverRunDelay -1: no display server known
        bool notScheduled;
    };
    const Row rows[] = {
        {"a reply of a server that waited for a CPU", 577, 8, OnDisplay, 0, 20, 500, true},
        {"a reply of a server starved a little less than the gap", 297, 1, OnDisplay, 0, 5, 60, true},
        {"our own wait for a CPU and the server's add up", 900, 10, OnDisplay, 0, 400, 300, true},
        {"a reply of a server that was running", 577, 8, OnDisplay, 0, 20, 30, false},
        {"a reply of a server that was starved only a little", 900, 10, OnDisplay, 0, 100, 200, false},
        {"a reply with no server known", 577, 8, OnDisplay, 0, 20, -1, false},
        {"a read of ours while the server was starved", 900, 10, Elsewhere, 0, 0, 800, false},
        {"work of ours past the limit while the server was starved", 900, 300, OnDisplay, 0, 0, 800, false},
    };
    for (const Row& row : rows) {
        StallWatch::Facts facts;
        facts.wall = std::chrono::milliseconds(row.wall);
        facts.cpu = std::chrono::milliseconds(row.cpu);
        facts.limit = 250ms;
        facts.blockedOnDisplay = row.looks == OnDisplay;
        facts.loopWait = std::chrono::milliseconds(row.loopWait);
        facts.runDelay = std::chrono::milliseconds(row.runDelay);
        facts.serverRunDelay = std::chrono::milliseconds(row.serverRunDelay);
        EXPECT_EQ(StallWatch::NotScheduled(facts), row.notScheduled) << row.name;
    }
}

// The window thread waits for the CPU a thread of higher priority keeps busy, and then sits in a read of ours:
// the wait for the CPU is the machine's, and the read is ours.
TEST_F(StallWatchTest, AReadAfterAWaitForACpuIsOurs) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    std::atomic<bool> reading{false};
    std::atomic<bool> ahead{false};
    std::thread busy;
    StallWatch watch(Limit(250ms));
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        busy = std::thread([&] {
            const sched_param first{1};
            ahead.store(::sched_setscheduler(0, SCHED_FIFO, &first) == 0);
            const auto until = std::chrono::steady_clock::now() + 600ms;
            volatile unsigned long spin = 0;
            while (ahead.load() && std::chrono::steady_clock::now() < until) {
                spin = spin + 1;
            }
            const sched_param plain{};
            ::sched_setscheduler(0, SCHED_OTHER, &plain);
            while (!reading.load()) {
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(700ms);
            EXPECT_EQ(::write(pipe[1], "x", 1), 1);
        });
    });
    QTimer::singleShot(100ms, &loop, [&] {
        reading.store(true);
        char byte = 0;
        EXPECT_EQ(::read(pipe[0], &byte, 1), 1);
        ::sched_setaffinity(0, sizeof before, &before);
        loop.quit();
    });
    loop.exec();
    busy.join();
    ::close(pipe[0]);
    ::close(pipe[1]);
    const std::vector<std::string> lines = watch.Lines();
    if (!ahead.load()) {
        GTEST_SKIP() << "no thread may run ahead of others here";
    }
    bool readSeen = false;
    for (const std::string& line : lines) {
        readSeen = readSeen || (StalledMs(line) >= 700 && !StallWatch::IsNotScheduled(line));
    }
    EXPECT_TRUE(readSeen) << (lines.empty() ? std::string("no line") : lines[0]);
}

// A parent held by vfork until its child ends is in the kernel, where no signal reaches it: the look at it asks for a
// stack in vain, and the thread may come back while the look still waits for one. The line keeps what the look read
// of it while it was held. Tried a few times: a look that came too late on a busy machine finds nothing to read.
TEST_F(StallWatchTest, AThreadHeldInTheKernelIsNamedEvenWhenItCameBackDuringTheLook) {
    std::vector<std::string> lines;
    bool named = false;
    for (int attempt = 0; attempt < 5 && !named; ++attempt) {
        StallWatch watch(Limit(100ms));
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] {
            const pid_t child = ::vfork();
            if (child == 0) {
                const timespec held{0, 250'000'000};
                ::nanosleep(&held, nullptr);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            loop.quit();
        });
        loop.exec();
        lines = watch.Lines();
        for (const std::string& line : lines) {
            named = named || (StalledMs(line) >= 240 && line.find("线程: D") != std::string::npos);
        }
    }
    EXPECT_TRUE(named) << (lines.empty() ? std::string("no line") : lines[0]);
}

TEST_F(StallWatchTest, EachStallGetsItsOwnLineAndTheLoopBetweenEndsTheFirst) {
    StallWatch watch(Limit(100ms));
    std::this_thread::sleep_for(250ms);
    QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(50ms, &loop, &QEventLoop::quit);
    loop.exec();
    std::this_thread::sleep_for(250ms);
    const std::vector<std::string> lines = watch.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("位置: (事件循环)"), std::string::npos) << lines[0];
}

// The window thread and the threads given run on one CPU, the one it runs on now, until the object goes.
class OneCpu {
public:
    OneCpu() {
        CPU_ZERO(&m_one);
        CPU_SET(::sched_getcpu(), &m_one);
        m_pinned = ::sched_getaffinity(0, sizeof m_before, &m_before) == 0 &&
                   ::sched_setaffinity(0, sizeof m_one, &m_one) == 0;
    }
    ~OneCpu() {
        m_stop.store(true);
        for (std::thread& spinner : m_spinners) {
            spinner.join();
        }
        if (m_pinned) {
            ::sched_setaffinity(0, sizeof m_before, &m_before);
        }
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

    bool Pinned() const { return m_pinned; }
    // A thread of the program that spins on that CPU until the object goes.
    void Spin() {
        m_spinners.emplace_back([this] {
            ::sched_setaffinity(0, sizeof m_one, &m_one);
            volatile unsigned long spin = 0;
            while (!m_stop.load(std::memory_order_relaxed)) {
                spin = spin + 1;
            }
        });
    }

private:
    cpu_set_t m_one;
    cpu_set_t m_before;
    bool m_pinned = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_spinners;
};

std::chrono::nanoseconds ThreadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

gboolean ReadThePipe(gpointer fd) {
    char byte = 0;
    EXPECT_EQ(::read(static_cast<int>(reinterpret_cast<std::intptr_t>(fd)), &byte, 1), 1);
    return G_SOURCE_REMOVE;
}

// The milliseconds a line gives for a field: "CPU 12 ms", "等CPU 40 ms（本程序线程占用）"; 0 when it gives none.
long long FieldMs(const std::string& line, const std::string& name, const std::string& after = "") {
    std::smatch match;
    const std::regex field("[ (]" + name + " ([0-9]+) ms" + after);
    return std::regex_search(line, match, field) ? std::stoll(match[1]) : 0;
}

constexpr std::chrono::milliseconds kLiveLimit{250};

// What hides a stall of the program's own from a watch that only looks at Qt's events and the machine's load: a
// source of GLib's own loop that blocks, and a wait for a CPU that the program's own threads took. Each stall is the
// program's, and its line tells what it waited for.
TEST_F(StallWatchTest, AStallOfOursIsOursWhereverItsTimeWent) {
    enum class Road { GlibSourceBlocked, StarvedByThreeThreads, YieldBesideASpinner };
    struct Row {
        const char* name;
        Road road;
        std::chrono::milliseconds atLeast; // the stall's length
        const char* shown;                 // what the line tells beside it (a pattern)
    };
    const Row rows[] = {
        {"a GLib source blocked 1.5 s in a read", Road::GlibSourceBlocked, 1400ms, "事件循环空闲 [0-9]{1,2} ms"},
        {"CPU work starved by three threads of the program", Road::StarvedByThreeThreads, 400ms, "（本程序线程占用）"},
        {"a sched_yield wait beside a spinner of the program", Road::YieldBesideASpinner, 700ms, "（本程序线程占用）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StallWatch watch(Limit(kLiveLimit));
        QEventLoop loop;
        int pipe[2] = {-1, -1};
        std::thread writer;
        // Held until the stall is written: the CPUs the window thread may use are read at its end.
        std::unique_ptr<OneCpu> cpu;
        switch (row.road) {
        case Road::GlibSourceBlocked:
            if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib")) {
                continue; // Qt's own loop, without GLib: there are no sources of GLib's own
            }
            ASSERT_EQ(::pipe(pipe), 0);
            writer = std::thread([fd = pipe[1]] {
                std::this_thread::sleep_for(1500ms);
                EXPECT_EQ(::write(fd, "x", 1), 1);
            });
            // GLib runs it in a turn of its loop of its own, with no event of Qt's.
            g_idle_add(ReadThePipe, reinterpret_cast<gpointer>(static_cast<std::intptr_t>(pipe[0])));
            QTimer::singleShot(100ms, &loop, &QEventLoop::quit);
            break;
        case Road::StarvedByThreeThreads:
            QTimer::singleShot(0, &loop, [&] {
                cpu = std::make_unique<OneCpu>();
                for (int i = 0; i < 3; ++i) {
                    cpu->Spin();
                }
                // CPU spent under the limit: the rest of the stall is the wait for the CPU the spinners took.
                const auto until = ThreadCpu() + 150ms;
                volatile unsigned long spin = 0;
                while (ThreadCpu() < until) {
                    spin = spin + 1;
                }
                loop.quit();
            });
            break;
        case Road::YieldBesideASpinner:
            QTimer::singleShot(0, &loop, [&] {
                cpu = std::make_unique<OneCpu>();
                cpu->Spin();
                const auto until = std::chrono::steady_clock::now() + 800ms;
                while (std::chrono::steady_clock::now() < until) {
                    ::sched_yield();
                }
                loop.quit();
            });
            break;
        }
        loop.exec();
        const std::vector<std::string> lines = watch.Lines();
        const bool pinned = cpu == nullptr || cpu->Pinned();
        cpu.reset();
        if (writer.joinable()) {
            writer.join();
            ::close(pipe[0]);
            ::close(pipe[1]);
        }
        if (!pinned) {
            continue; // no thread may be held to one CPU here
        }
        bool seen = false;
        for (const std::string& line : lines) {
            if (StalledMs(line) < row.atLeast.count()) {
                continue;
            }
            seen = true;
            // On a busy machine other programs take turns on that CPU too: a wait for it is ours for the part the
            // program's own threads took, which with the thread's own CPU time may stay under the limit.
            if (row.road != Road::GlibSourceBlocked &&
                FieldMs(line, "CPU") + FieldMs(line, "等CPU", "（本程序线程占用）") < kLiveLimit.count()) {
                continue;
            }
            EXPECT_FALSE(StallWatch::IsNotScheduled(line)) << line;
            EXPECT_TRUE(std::regex_search(line, std::regex(row.shown))) << line;
        }
        EXPECT_TRUE(seen) << (lines.empty() ? std::string("no line") : lines[0]);
    }
}

TEST_F(StallWatchTest, TheEnvironmentArmsTheWatchOnlyWithAPositiveLimit) {
    struct Row {
        std::optional<std::string> limit;
        long long expected; // 0: no watch
    };
    const Row rows[] = {{std::nullopt, 0}, {"", 0}, {"abc", 0}, {"0", 0}, {"-5", 0}, {"250ms", 0}, {"250", 250}};
    const ScopedEnv log(StallWatch::kLogVariable, "/tmp/x.log");
    for (const Row& row : rows) {
        const ScopedEnv limit(StallWatch::kLimitVariable, row.limit);
        const std::optional<StallWatch::Config> config = StallWatch::ConfigFromEnvironment();
        EXPECT_EQ(config ? config->limit.count() : 0, row.expected) << row.limit.value_or("(unset)");
        if (config) {
            EXPECT_EQ(config->logPath, "/tmp/x.log");
        }
    }
    // The limit while a wait window shows: 1 s unless set to a positive number.
    const ScopedEnv limit(StallWatch::kLimitVariable, "100");
    const Row waitRows[] = {{std::nullopt, 1000}, {"abc", 1000}, {"0", 1000}, {"2000", 2000}};
    for (const Row& row : waitRows) {
        const ScopedEnv waitLimit(StallWatch::kWaitLimitVariable, row.limit);
        EXPECT_EQ(StallWatch::ConfigFromEnvironment()->waitLimit.count(), row.expected)
            << row.limit.value_or("(unset)");
    }
}

} // namespace
