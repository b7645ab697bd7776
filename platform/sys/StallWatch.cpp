#include "platform/sys/StallWatch.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace sys {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::atomic<bool> g_armed{false};
std::atomic<std::int64_t> g_lastAlive{0};
std::atomic<int> g_waitWindows{0};
pthread_t g_watched{};

std::mutex g_placesMutex;
std::vector<std::string> g_places;

// The stack the window thread takes of itself when asked by a signal.
constexpr int kMaxFrames = 48;
constexpr int kShownFrames = 10;
void* g_frames[kMaxFrames];
std::atomic<int> g_frameCount{0};
std::atomic<bool> g_stackTaken{false};

int StackSignal() {
    return SIGRTMIN + 4;
}

void TakeStack(int) {
    g_frameCount.store(::backtrace(g_frames, kMaxFrames));
    g_stackTaken.store(true);
}

bool OnWatchedThread() {
    return g_armed.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_watched) != 0;
}

void MarkAlive() {
    g_lastAlive.store(Now(), std::memory_order_relaxed);
}

std::string Places() {
    std::lock_guard lock(g_placesMutex);
    std::string joined;
    for (const std::string& place : g_places) {
        joined += joined.empty() ? "" : " > ";
        joined += place;
    }
    return joined.empty() ? "(事件循环)" : joined;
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

} // namespace

class StallWatch::Impl : public QObject {
public:
    explicit Impl(Config config) : m_config(std::move(config)) {
        m_interval = std::clamp(m_config.limit / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(50));
        g_watched = pthread_self();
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
        MarkAlive();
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
        if (m_stacks) {
            ::sigaction(StackSignal(), &m_oldAction, nullptr);
        }
    }

    // On the watched thread: a stall still going on ends now.
    std::vector<std::string> Close() {
        std::lock_guard lock(m_mutex);
        const std::int64_t now = Now();
        See(now, false);
        if (m_stalled) {
            Write(m_from, now);
        }
        MarkAlive();
        return m_lines;
    }

protected:
    void timerEvent(QTimerEvent*) override { MarkAlive(); }

private:
    void Watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, m_interval);
            if (!m_stop) {
                See(Now(), m_stacks);
            }
        }
    }

    // Under the lock: ends a stall the window thread has come back from, or notices a new one.
    void See(std::int64_t now, bool takeStack) {
        const std::int64_t alive = g_lastAlive.load();
        if (m_stalled && alive != m_from) {
            Write(m_from, alive);
        }
        // A beat may come up to one interval late without any block: only what is beyond that is a stall.
        const std::int64_t limit =
            std::chrono::duration_cast<std::chrono::nanoseconds>(m_config.limit + m_interval).count();
        if (m_stalled || g_waitWindows.load() > 0 || now - alive <= limit) {
            return;
        }
        m_stalled = true;
        m_from = alive;
        m_where = Places();
        m_stack = takeStack ? Stack() : std::string();
    }

    std::string Stack() {
        g_stackTaken.store(false);
        if (pthread_kill(g_watched, StackSignal()) != 0) {
            return {};
        }
        for (int i = 0; i < 200 && !g_stackTaken.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!g_stackTaken.load()) {
            return {};
        }
        // The first two frames are the handler and the signal trampoline.
        const int count = g_frameCount.load();
        constexpr int kSkipped = 2;
        if (count <= kSkipped) {
            return {};
        }
        const int shown = std::min(count - kSkipped, kShownFrames);
        char** symbols = ::backtrace_symbols(g_frames + kSkipped, shown);
        if (symbols == nullptr) {
            return {};
        }
        std::string stack;
        for (int i = 0; i < shown; ++i) {
            stack += (i == 0 ? "" : " < ") + FrameName(symbols[i]);
        }
        std::free(symbols);
        return stack;
    }

    void Write(std::int64_t from, std::int64_t to) {
        m_stalled = false;
        const long long ms = (to - from) / 1000000;
        std::string line = TimeOfDay(from) + " 窗口线程停顿 " + std::to_string(ms) + " ms; 位置: " + m_where;
        if (!m_stack.empty()) {
            line += "; 栈: " + m_stack;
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
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_stalled = false;
    std::int64_t m_from = 0;
    std::string m_where;
    std::string m_stack;
    std::vector<std::string> m_lines;
};

StallWatch::StallWatch(Config config) : m_impl(std::make_unique<Impl>(std::move(config))) {}

StallWatch::~StallWatch() = default;

std::optional<StallWatch::Config> StallWatch::ConfigFromEnvironment() {
    const char* limit = std::getenv(kLimitVariable);
    if (limit == nullptr || *limit == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long ms = std::strtol(limit, &end, 10);
    if (*end != '\0' || ms <= 0) {
        return std::nullopt;
    }
    Config config;
    config.limit = std::chrono::milliseconds(ms);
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

void StallWatch::WaitWindowShown() {
    ++g_waitWindows;
    MarkAlive();
}

void StallWatch::WaitWindowHidden() {
    --g_waitWindows;
    MarkAlive();
}

bool StallWatch::Place::Watched() {
    return OnWatchedThread();
}

void StallWatch::Place::Open(std::string what) {
    std::lock_guard lock(g_placesMutex);
    g_places.push_back(std::move(what));
    m_open = true;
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
