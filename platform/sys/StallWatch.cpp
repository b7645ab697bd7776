#include "platform/sys/StallWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QObject>
#include <QTimerEvent>

#include <glib.h>

#include <cxxabi.h>
#include <dirent.h>
#include <sched.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

namespace sys {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::int64_t Ms(std::int64_t ns) {
    return ns / 1000000;
}

std::atomic<bool> g_armed{false};
pthread_t g_watched{};
pid_t g_watchedTid = 0;
clockid_t g_cpuClock{};
// The last beat of the window thread, and whether a wait window showed then; written by that thread only.
std::atomic<std::int64_t> g_lastAlive{0};
std::atomic<bool> g_beatWaiting{false};
std::atomic<int> g_waitWindows{0};

std::mutex g_placesMutex;
std::vector<std::string> g_places;
// The places open when one was last opened: a stall's line names them even when the command that stalled
// has ended before the loop came round, or began after the look at the thread.
std::string g_lastOpened;
std::string g_waitText;

// The stack the window thread takes of itself when asked by a signal.
constexpr int kMaxFrames = 48;
constexpr int kShownFrames = 10;
void* g_frames[kMaxFrames];
std::atomic<int> g_frameCount{0};
std::atomic<bool> g_stackTaken{false};
// The window thread's last beat when it took the stack: the stack is of a stall when it was taken before the
// thread came back from it.
std::atomic<std::int64_t> g_stackBeat{0};

int StackSignal() {
    return SIGRTMIN + 4;
}

void TakeStack(int) {
    g_frameCount.store(::backtrace(g_frames, kMaxFrames));
    g_stackBeat.store(g_lastAlive.load());
    g_stackTaken.store(true);
}

bool OnWatchedThread() {
    return g_armed.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_watched) != 0;
}

std::int64_t CpuOf(clockid_t clock) {
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t WatchedCpu() {
    return CpuOf(g_cpuClock);
}

// The CPUs the window thread may run on.
int WatchedCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(g_watchedTid, sizeof cpus, &cpus) != 0) {
        return 1;
    }
    return std::max(CPU_COUNT(&cpus), 1);
}

// The places open now; with atGapEnd, the places last opened when none are open any more.
std::string Places(bool atGapEnd = false) {
    std::lock_guard lock(g_placesMutex);
    if (atGapEnd && g_places.empty() && !g_lastOpened.empty()) {
        return g_lastOpened;
    }
    std::string joined;
    for (const std::string& place : g_places) {
        joined += joined.empty() ? "" : " > ";
        joined += place;
    }
    return joined.empty() ? "(事件循环)" : joined;
}

std::string WaitText() {
    std::lock_guard lock(g_placesMutex);
    return g_waitText.empty() ? "(无文字)" : g_waitText;
}

// The scheduler's state of the window thread: 'R' running or waiting for a CPU, 'S' asleep, 'D' in I/O.
char ThreadState() {
    std::ifstream file("/proc/self/task/" + std::to_string(g_watchedTid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The system call the window thread is in ("fdatasync", "pread64", ...; its number when not one of these),
// or "" when it runs in user space: where a thread blocked in the kernel cannot take its own stack.
std::string ThreadSyscall() {
    std::ifstream file("/proc/self/task/" + std::to_string(g_watchedTid) + "/syscall");
    std::string first;
    file >> first;
    if (first.empty() || first == "running" || first[0] == '-') {
        return {};
    }
    static const std::pair<int, const char*> kNames[] = {
        {0, "read"},         {1, "write"},      {3, "close"},
        {7, "poll"},         {17, "pread64"},   {18, "pwrite64"},
        {19, "readv"},       {20, "writev"},    {23, "select"},
        {35, "nanosleep"},   {74, "fsync"},     {75, "fdatasync"},
        {76, "truncate"},    {77, "ftruncate"}, {82, "rename"},
        {87, "unlink"},      {202, "futex"},    {230, "clock_nanosleep"},
        {232, "epoll_wait"}, {257, "openat"},   {262, "newfstatat"},
        {270, "pselect6"},   {271, "ppoll"},    {306, "syncfs"},
    };
    char* end = nullptr;
    const long number = std::strtol(first.c_str(), &end, 10);
    for (const auto& [known, name] : kNames) {
        if (known == number) {
            return name;
        }
    }
    return "#" + first;
}

// "lib.so(_ZN3fooEv+0x12) [0x...]" -> "foo()"; "velm(+0x1234) [0x...]" -> "velm+0x1234".
std::string FrameName(const char* symbol) {
    std::string text = symbol;
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) {
        return text;
    }
    std::string file = text.substr(0, open);
    file = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    const std::string inside = text.substr(open + 1, close - open - 1);
    const std::size_t plus = inside.find('+');
    const std::string name = inside.substr(0, plus);
    if (name.empty()) {
        return file + (plus == std::string::npos ? "" : inside.substr(plus));
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string readable = status == 0 && demangled != nullptr ? demangled : name;
    std::free(demangled);
    return readable;
}

// Whether a stack (as backtrace_symbols names its frames, the innermost first) waits for the display server:
// below the C library's waits, the first frame is the X protocol library's (a reply, a flush, an event).
bool WaitsOnDisplay(char** symbols, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string_view frame = symbols[i];
        if (frame.find("libxcb") != std::string_view::npos) {
            return true;
        }
        if (frame.find("libc.so") == std::string_view::npos && frame.find("libpthread") == std::string_view::npos) {
            return false;
        }
    }
    return false;
}

// The process of the display server the program's windows talk to: the peer of a connection of this process to
// an X display's local socket; 0 where there is none or the kernel does not tell.
pid_t DisplayServerProcess() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return 0;
    }
    pid_t server = 0;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') {
            continue;
        }
        sockaddr_un address{};
        socklen_t length = sizeof address;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path)) {
            continue;
        }
        // An abstract address begins with a zero byte; both name the display's socket the same way.
        const std::string_view path(address.sun_path, length - offsetof(sockaddr_un, sun_path));
        if (path.find("/.X11-unix/X") == std::string_view::npos) {
            continue;
        }
        ucred peer{};
        socklen_t peerLength = sizeof peer;
        if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0 && peer.pid > 0 &&
            peer.pid != ::getpid()) {
            server = peer.pid;
            break;
        }
    }
    ::closedir(folder);
    return server;
}

// The run-queue delay files of a process's threads (as many as it has when asked).
std::vector<int> OpenRunDelays(pid_t process) {
    std::vector<int> files;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* folder = process > 0 ? ::opendir(tasks.c_str()) : nullptr;
    if (folder == nullptr) {
        return files;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string schedstat = tasks + "/" + entry->d_name + "/schedstat";
        if (const int fd = ::open(schedstat.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            files.push_back(fd);
        }
    }
    ::closedir(folder);
    return files;
}

// The time a thread has waited for a CPU so far (nanoseconds, the second field of its schedstat file), -1 where
// the kernel does not tell.
std::int64_t RunDelayOf(int schedstat) {
    char text[96];
    const ssize_t n = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    unsigned long long onCpu = 0;
    unsigned long long waited = 0;
    return std::sscanf(text, "%llu %llu", &onCpu, &waited) == 2 ? static_cast<std::int64_t>(waited) : -1;
}

std::string TimeOfDay(std::int64_t steadyNs) {
    const auto ago = std::chrono::nanoseconds(Now() - steadyNs);
    const auto when =
        std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(ago);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return text;
}

std::optional<long> PositiveMs(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms <= 0) {
        return std::nullopt;
    }
    return ms;
}

} // namespace

namespace {
QObject* g_impl = nullptr; // the watch's Impl; set and cleared on the watched thread
// The GLib loop's poll that the watch's wraps, and the loop it wraps it in; set and cleared with g_impl.
GPollFunc g_plainPoll = nullptr;
GMainContext* g_pollContext = nullptr;

// A wait for a CPU outside the loop's idle time, split into the part the program's own other threads took and the
// machine's. The kernel does not tell who ran while the thread waited: the other threads' CPU time in the gap is
// taken as spent on the CPUs the window thread may use, against all the time those CPUs had beside the window
// thread's own.
struct BusyWait {
    std::chrono::milliseconds own{0};
    std::chrono::milliseconds machine{0};
};

BusyWait SplitBusyWait(const StallWatch::Facts& facts) {
    BusyWait wait;
    if (facts.runDelay.count() < 0) {
        return wait;
    }
    const std::chrono::milliseconds busy = std::max(facts.runDelay - facts.idleRunDelay, std::chrono::milliseconds(0));
    const double capacity = static_cast<double>(std::max(facts.cpus, 1)) * static_cast<double>(facts.wall.count()) -
                            static_cast<double>(facts.cpu.count());
    const double share =
        capacity > 0 ? std::clamp(static_cast<double>(facts.otherThreadsCpu.count()) / capacity, 0.0, 1.0) : 0.0;
    wait.own = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(busy.count()) * share + 0.5));
    wait.machine = busy - wait.own;
    return wait;
}
} // namespace

class StallWatch::Impl : public QObject {
public:
    explicit Impl(Config config) : m_config(std::move(config)) {
        m_interval = std::clamp(m_config.limit / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(50));
        g_watched = pthread_self();
        g_watchedTid = static_cast<pid_t>(::syscall(SYS_gettid));
        if (pthread_getcpuclockid(g_watched, &g_cpuClock) != 0) {
            g_cpuClock = CLOCK_THREAD_CPUTIME_ID;
        }
        if (m_config.stacks) {
            // The first backtrace loads the unwinder; it must not happen inside the signal handler.
            void* warm[2];
            ::backtrace(warm, 2);
            struct sigaction action {};
            action.sa_handler = TakeStack;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            m_stacks = ::sigaction(StackSignal(), &action, &m_oldAction) == 0;
        }
        // The time the thread waits for a CPU (its run-queue delay), where the kernel keeps it.
        const std::string schedstat = "/proc/self/task/" + std::to_string(g_watchedTid) + "/schedstat";
        m_schedstat = ::open(schedstat.c_str(), O_RDONLY | O_CLOEXEC);
        // The same of the display server's threads, where the program has one it can tell.
        m_serverSchedstats = OpenRunDelays(DisplayServerProcess());
        // The time the thread waits in its event loop for something to do.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
        if (dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib")) {
            // GLib's loop runs its sources (Qt's among them, but not only) between the dispatcher's signals: a
            // source of its own that works or blocks would be idle time. The loop idles in its poll alone.
            g_pollContext = g_main_context_get_thread_default();
            if (g_pollContext == nullptr) {
                g_pollContext = g_main_context_default();
            }
            g_main_context_ref(g_pollContext);
            g_plainPoll = g_main_context_get_poll_func(g_pollContext);
            g_main_context_set_poll_func(g_pollContext, &Impl::Poll);
        } else if (dispatcher != nullptr) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { BeginLoopWait(); });
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { EndLoopWait(); });
            // The dispatchers hand out the timers (and the events of other sources) after their poll without
            // saying they are awake: the wait ends at the latest when an event is delivered, else a handler that
            // works long on a timer or a click would count as the loop's idle time.
            if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr && app->thread() == thread()) {
                app->installEventFilter(this);
            }
        }
        m_last = Measure(Now());
        g_beatWaiting.store(g_waitWindows.load() > 0);
        g_lastAlive.store(m_last.at);
        g_impl = this;
        g_armed.store(true);
        // The heartbeat: only the event loop fires timers, so a beat is a turn of the loop. (An event sent
        // straight to an object from inside a handler is no such turn, which is why events are not counted.)
        m_timer = startTimer(m_interval, Qt::PreciseTimer);
        m_thread = std::thread([this] { Watch(); });
    }

    ~Impl() override {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        Close();
        killTimer(m_timer);
        g_armed.store(false);
        if (g_pollContext != nullptr) {
            g_main_context_set_poll_func(g_pollContext, g_plainPoll);
            g_main_context_unref(g_pollContext);
            g_pollContext = nullptr;
            g_plainPoll = nullptr;
        }
        g_impl = nullptr;
        if (m_stacks) {
            ::sigaction(StackSignal(), &m_oldAction, nullptr);
        }
        if (m_schedstat >= 0) {
            ::close(m_schedstat);
        }
        for (const int fd : m_serverSchedstats) {
            ::close(fd);
        }
    }

    // On the watched thread: the window thread is alive now. A time away from the loop longer than its limit
    // is a stall, handed to the watcher to be written.
    void Beat() {
        const Mark mark = Measure(Now());
        const std::int64_t from = g_lastAlive.load();
        const bool waiting = g_beatWaiting.load();
        if (mark.at - from > Threshold(waiting)) {
            Gap gap;
            gap.from = from;
            gap.to = mark.at;
            gap.cpu = mark.cpu - m_last.cpu;
            gap.loopWait = mark.loopWait - m_last.loopWait;
            gap.runDelay = mark.runDelay >= 0 && m_last.runDelay >= 0 ? mark.runDelay - m_last.runDelay : -1;
            gap.idleRunDelay = mark.idleRunDelay - m_last.idleRunDelay;
            gap.serverRunDelay = mark.serverRunDelay >= 0 && m_last.serverRunDelay >= 0
                                     ? std::max<std::int64_t>(mark.serverRunDelay - m_last.serverRunDelay, 0)
                                     : -1;
            gap.otherThreadsCpu = std::max<std::int64_t>((mark.processCpu - m_last.processCpu) - gap.cpu, 0);
            gap.cpus = mark.cpus;
            gap.waiting = waiting;
            gap.waitText = waiting ? WaitText() : std::string();
            gap.where = Places(true);
            std::lock_guard lock(m_gapsMutex);
            m_gaps.push_back(std::move(gap));
        }
        m_last = mark;
        {
            std::lock_guard lock(g_placesMutex);
            g_lastOpened.clear();
        }
        g_beatWaiting.store(g_waitWindows.load() > 0);
        g_lastAlive.store(mark.at);
    }

    // On the watched thread: a stall still going on ends now, and every stall is written.
    std::vector<std::string> Close() {
        Beat();
        std::lock_guard lock(m_mutex);
        WriteGaps();
        return m_lines;
    }

protected:
    void timerEvent(QTimerEvent*) override { Beat(); }
    bool eventFilter(QObject*, QEvent*) override {
        EndLoopWait();
        return false;
    }

private:
    // The window thread's clocks at a beat (nanoseconds).
    struct Mark {
        std::int64_t at = 0;
        std::int64_t cpu = 0;             // its CPU time
        std::int64_t loopWait = 0;        // its time waiting in its event loop
        std::int64_t runDelay = -1;       // its time waiting for a CPU; -1 where the kernel does not tell
        std::int64_t idleRunDelay = 0;    // the part of it spent waking from its event loop's poll
        std::int64_t serverRunDelay = -1; // the display server's threads' time waiting for a CPU; -1 none known
        std::int64_t processCpu = 0;      // the CPU time of all the program's threads
        int cpus = 1;                     // the CPUs the window thread may run on
    };

    void BeginLoopWait() {
        m_blockedSince = Now();
        m_blockedRunDelay = RunDelay();
    }

    // The GLib loop's poll on the watched thread: the only time that loop is idle. A poll that does not wait is
    // a look, not idle time.
    static gint Poll(GPollFD* fds, guint count, gint timeout) {
        auto* impl = static_cast<Impl*>(g_impl);
        if (impl == nullptr || timeout == 0 || !OnWatchedThread()) {
            return g_plainPoll(fds, count, timeout);
        }
        impl->BeginLoopWait();
        const gint ready = g_plainPoll(fds, count, timeout);
        impl->EndLoopWait();
        return ready;
    }

    void EndLoopWait() {
        if (m_blockedSince != 0) {
            m_loopWait += Now() - m_blockedSince;
            m_blockedSince = 0;
            // Woken from the poll, the thread may wait for a CPU before it runs: that wait is idle time already.
            const std::int64_t runDelay = RunDelay();
            if (runDelay >= 0 && m_blockedRunDelay >= 0) {
                m_idleRunDelay += runDelay - m_blockedRunDelay;
            }
        }
    }

    // The thread's time waiting for a CPU so far (nanoseconds), -1 where the kernel does not tell.
    std::int64_t RunDelay() const { return RunDelayOf(m_schedstat); }

    // The display server's threads' time waiting for a CPU so far, -1 where none is known (or it is gone).
    std::int64_t ServerRunDelay() const {
        if (m_serverSchedstats.empty()) {
            return -1;
        }
        std::int64_t total = 0;
        for (const int fd : m_serverSchedstats) {
            const std::int64_t waited = RunDelayOf(fd);
            if (waited < 0) {
                return -1;
            }
            total += waited;
        }
        return total;
    }

    Mark Measure(std::int64_t at) const {
        Mark mark;
        mark.at = at;
        mark.cpu = WatchedCpu();
        mark.loopWait = m_loopWait + (m_blockedSince != 0 ? at - m_blockedSince : 0);
        mark.runDelay = RunDelay();
        mark.idleRunDelay = m_idleRunDelay;
        mark.serverRunDelay = ServerRunDelay();
        mark.processCpu = CpuOf(CLOCK_PROCESS_CPUTIME_ID);
        mark.cpus = WatchedCpus();
        return mark;
    }

    // A stall as the window thread measured it.
    struct Gap {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t cpu = 0;
        std::int64_t loopWait = 0;
        std::int64_t runDelay = -1;
        std::int64_t idleRunDelay = 0;
        std::int64_t serverRunDelay = -1;
        std::int64_t otherThreadsCpu = 0;
        int cpus = 1;
        bool waiting = false;
        std::string waitText;
        std::string where; // the places open when it ended
    };
    // What the watcher saw of a stall going on: the first look whole, and of every look whether the thread was
    // blocked on the display server, elsewhere, or running.
    struct Sample {
        std::int64_t from = -1;
        std::string where;
        std::string stack;
        char state = '?';
        std::string syscall;
        int displayLooks = 0;
        int otherBlockedLooks = 0;
        bool stacksFail = false; // a thread held in the kernel took none: no further look asks it for one
    };
    // What one look found: the short stack, and whether it waited on the display server.
    struct Stack {
        bool taken = false;
        std::string text;
        bool onDisplay = false;
    };

    std::int64_t Threshold(bool waiting) const {
        // A beat may come up to one interval late without any block: only what is beyond that is a stall.
        const auto limit = (waiting ? m_config.waitLimit : m_config.limit) + m_interval;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    }

    void Watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, m_interval);
            if (!m_stop) {
                WriteGaps();
                Look();
            }
        }
    }

    // Under the lock: a stall going on is looked at whole once; while it lasts, every look tells whether the
    // thread is blocked on the display server (where one is known), for a gap is weighed by what it was blocked on
    // all along, not by one moment of it.
    void Look() {
        const std::int64_t alive = g_lastAlive.load();
        if (Now() - alive <= Threshold(g_beatWaiting.load())) {
            return;
        }
        const bool first = m_sample.from != alive;
        if (!first && (m_serverSchedstats.empty() || m_sample.stacksFail)) {
            return;
        }
        Sample sample;
        if (first) {
            sample.from = alive;
            sample.where = Places();
        }
        const char state = ThreadState();
        if (first) {
            sample.state = state;
            sample.syscall = ThreadSyscall();
        }
        const Stack stack = m_stacks ? StackNow() : Stack{};
        // A thread held in the kernel (a read of the disk, a fault of a page) takes no stack until it leaves it, and
        // may come back from the stall before the look ends: the state and the system call read before were of the
        // stall all the same, and so is a stack it took before its next beat, at the place it was held.
        const bool ofTheStall = (m_stacks && !stack.taken) || (stack.taken && g_stackBeat.load() == alive);
        if (g_lastAlive.load() != alive && !(first && ofTheStall)) {
            return; // the thread came back meanwhile: what was seen is of the time after the stall
        }
        if (first) {
            sample.stack = stack.text;
            m_sample = std::move(sample);
        }
        m_sample.stacksFail = m_sample.stacksFail || (m_stacks && !stack.taken);
        if (stack.onDisplay) {
            ++m_sample.displayLooks;
        } else if (state != 'R') {
            ++m_sample.otherBlockedLooks; // asleep or in the kernel's I/O, or no stack to tell where
        }
    }

    Stack StackNow() {
        Stack stack;
        g_stackTaken.store(false);
        if (pthread_kill(g_watched, StackSignal()) != 0) {
            return stack;
        }
        for (int i = 0; i < 200 && !g_stackTaken.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!g_stackTaken.load()) {
            return stack;
        }
        stack.taken = true;
        // The first two frames are the handler and the signal trampoline.
        const int count = g_frameCount.load();
        constexpr int kSkipped = 2;
        if (count <= kSkipped) {
            return stack;
        }
        const int named = std::min(count - kSkipped, kShownFrames);
        char** symbols = ::backtrace_symbols(g_frames + kSkipped, named);
        if (symbols == nullptr) {
            return stack;
        }
        stack.onDisplay = WaitsOnDisplay(symbols, named);
        for (int i = 0; i < named; ++i) {
            stack.text += (i == 0 ? "" : " < ") + FrameName(symbols[i]);
        }
        std::free(symbols);
        return stack;
    }

    // Under the lock.
    void WriteGaps() {
        std::vector<Gap> gaps;
        {
            std::lock_guard lock(m_gapsMutex);
            gaps.swap(m_gaps);
        }
        for (const Gap& gap : gaps) {
            Write(gap);
        }
    }

    void Write(const Gap& gap) {
        const bool sampled = m_sample.from == gap.from;
        Facts facts;
        facts.wall = std::chrono::milliseconds(Ms(gap.to - gap.from));
        facts.cpu = std::chrono::milliseconds(Ms(gap.cpu));
        facts.limit = gap.waiting ? m_config.waitLimit : m_config.limit;
        facts.loopWait = std::chrono::milliseconds(Ms(gap.loopWait));
        facts.runDelay = std::chrono::milliseconds(gap.runDelay >= 0 ? Ms(gap.runDelay) : -1);
        facts.idleRunDelay = std::chrono::milliseconds(Ms(gap.idleRunDelay));
        facts.blockedOnDisplay = sampled && m_sample.displayLooks > 0 && m_sample.otherBlockedLooks == 0;
        facts.serverRunDelay = std::chrono::milliseconds(gap.serverRunDelay >= 0 ? Ms(gap.serverRunDelay) : -1);
        facts.otherThreadsCpu = std::chrono::milliseconds(Ms(gap.otherThreadsCpu));
        facts.cpus = gap.cpus;
        const auto ms = [](std::chrono::milliseconds value) { return std::to_string(value.count()) + " ms"; };
        // The wait for a CPU outside the loop's idle time (the part of it that is not counted twice): the machine's,
        // and the part the program's own threads took; inside the idle time, what of it was a wait for a CPU.
        std::string busyWait = "?";
        std::string idleWait;
        if (gap.runDelay >= 0) {
            const BusyWait split = SplitBusyWait(facts);
            busyWait = ms(split.machine);
            if (split.own.count() > 0) {
                busyWait += ", 等CPU " + ms(split.own) + "（本程序线程占用）";
            }
            idleWait = "，其中等CPU " + ms(facts.idleRunDelay);
        }
        std::string line = TimeOfDay(gap.from) + " 窗口线程停顿 " + ms(facts.wall) + " (CPU " + ms(facts.cpu) +
                           ", 等CPU " + busyWait + ", 事件循环空闲 " + ms(facts.loopWait) + idleWait +
                           (facts.blockedOnDisplay && facts.serverRunDelay.count() >= 0
                                ? ", 显示服务器等CPU " + ms(facts.serverRunDelay)
                                : std::string()) +
                           ")";
        if (NotScheduled(facts)) {
            line += std::string("; ") + kNotScheduled;
        }
        if (gap.waiting) {
            line += "; 等待窗口: " + gap.waitText;
        }
        line += "; 位置: " + (sampled ? m_sample.where : gap.where);
        if (sampled && gap.where != m_sample.where) {
            line += "; 停顿末位置: " + gap.where;
        }
        if (sampled) {
            line += std::string("; 线程: ") + m_sample.state + (m_sample.syscall.empty() ? "" : " " + m_sample.syscall);
        }
        if (sampled && !m_sample.stack.empty()) {
            line += "; 栈: " + m_sample.stack;
        }
        m_lines.push_back(line);
        line += '\n';
        if (m_config.logPath.empty()) {
            std::fputs(line.c_str(), stderr);
            return;
        }
        if (std::FILE* log = std::fopen(m_config.logPath.c_str(), "a")) {
            std::fputs(line.c_str(), log);
            std::fclose(log);
        }
    }

    Config m_config;
    std::chrono::milliseconds m_interval{};
    int m_timer = 0;
    bool m_stacks = false;
    struct sigaction m_oldAction {};
    // The window thread's own: its clocks at the last beat, and its waits in the event loop.
    Mark m_last;
    std::int64_t m_loopWait = 0;
    std::int64_t m_blockedSince = 0;
    std::int64_t m_blockedRunDelay = -1;
    std::int64_t m_idleRunDelay = 0;
    int m_schedstat = -1;
    std::vector<int> m_serverSchedstats; // the display server's threads'
    std::thread m_thread;
    std::mutex m_mutex; // the watcher's: the sample and the lines
    std::condition_variable m_wake;
    bool m_stop = false;
    Sample m_sample;
    std::vector<std::string> m_lines;
    std::mutex m_gapsMutex; // the stalls the window thread hands over; held only for a moment
    std::vector<Gap> m_gaps;
};

StallWatch::StallWatch(Config config) : m_impl(std::make_unique<Impl>(std::move(config))) {}

StallWatch::~StallWatch() = default;

std::optional<StallWatch::Config> StallWatch::ConfigFromEnvironment() {
    const std::optional<long> limit = PositiveMs(kLimitVariable);
    if (!limit) {
        return std::nullopt;
    }
    Config config;
    config.limit = std::chrono::milliseconds(*limit);
    if (const std::optional<long> waitLimit = PositiveMs(kWaitLimitVariable)) {
        config.waitLimit = std::chrono::milliseconds(*waitLimit);
    }
    if (const char* log = std::getenv(kLogVariable)) {
        config.logPath = log;
    }
    return config;
}

std::unique_ptr<StallWatch> StallWatch::FromEnvironment() {
    std::optional<Config> config = ConfigFromEnvironment();
    if (!config || QCoreApplication::instance() == nullptr) {
        return nullptr;
    }
    return std::make_unique<StallWatch>(std::move(*config));
}

std::vector<std::string> StallWatch::Lines() {
    return m_impl->Close();
}

bool StallWatch::IsNotScheduled(std::string_view line) {
    const std::size_t first = line.find("; ");
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = line.substr(first + 2);
    const std::string_view marker = kNotScheduled;
    return rest.substr(0, marker.size()) == marker &&
           (rest.size() == marker.size() || rest.substr(marker.size(), 2) == "; ");
}

bool StallWatch::NotScheduled(const Facts& facts) {
    // Work of ours that alone takes longer than allowed is ours however busy the machine is.
    if (facts.cpu >= facts.limit) {
        return false;
    }
    // A wait for a CPU that the program's own threads took is the program's; only the rest is the machine's.
    std::chrono::milliseconds ours = facts.wall - facts.loopWait - SplitBusyWait(facts).machine;
    // Blocked on the display server, the thread waits for the server's CPU as it would for its own. (Bounding the
    // server's wait by the time the thread was blocked would change no verdict: what it leaves is at least the
    // thread's CPU time, under the limit here.)
    if (facts.blockedOnDisplay && facts.serverRunDelay.count() > 0) {
        ours -= facts.serverRunDelay;
    }
    return ours < facts.limit;
}

void StallWatch::WaitWindowShown(const std::string& text) {
    ++g_waitWindows;
    {
        std::lock_guard lock(g_placesMutex);
        g_waitText = text;
    }
    if (OnWatchedThread() && g_impl != nullptr) {
        static_cast<Impl*>(g_impl)->Beat();
    }
}

void StallWatch::WaitWindowHidden() {
    --g_waitWindows;
    if (OnWatchedThread() && g_impl != nullptr) {
        static_cast<Impl*>(g_impl)->Beat();
    }
}

bool StallWatch::Place::Watched() {
    return OnWatchedThread();
}

void StallWatch::Place::Open(std::string what) {
    std::lock_guard lock(g_placesMutex);
    g_places.push_back(std::move(what));
    m_open = true;
    g_lastOpened.clear();
    for (const std::string& place : g_places) {
        g_lastOpened += g_lastOpened.empty() ? "" : " > ";
        g_lastOpened += place;
    }
}

StallWatch::Place::~Place() {
    if (!m_open) {
        return;
    }
    std::lock_guard lock(g_placesMutex);
    if (!g_places.empty()) {
        g_places.pop_back();
    }
}

} // namespace sys
