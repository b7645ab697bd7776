#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A watchdog of the window thread. While one lives, a second thread watches the thread that made it: any
// time that thread's event loop does not come round for longer than the limit (while a wait window of the
// runner of long work shows: the looser wait limit, for the wait window must keep painting too), one line is
// written (to the log file, or to standard error without one): when the stall began, how long it lasted, the
// window thread's CPU time in it, the wait window that showed, where it happened (the places open on the
// window thread: the command, the dialog, the long work), the thread's state then ("R" running or waiting for a
// CPU, "S" asleep, "D" in the kernel's I/O) with the system call it was in, and a short stack of the window
// thread, taken while it was stuck (a thread held in the kernel takes none).
//
// A stall is not always the program's: on a busy machine the window thread may simply not be given a CPU. A
// stall is judged on the whole gap, never on one look at the thread: the time that is ours is the time the thread
// was away from its event loop (the wall time less the loop's idle time), less only the time it waited for a CPU
// outside that idle time (the kernel's run-queue delay; a wait for a CPU to wake from the poll is idle time
// already and counts once) that the machine's other programs took. The loop is idle only while it waits for
// something to do: in GLib's loop, only inside its poll, so that a source of GLib's own that works or blocks is
// no idle time. The wait for a CPU that the program's own threads took (their CPU time in the gap, as a share of
// what the CPUs the window thread may use had beside its own) is ours. A stall whose time of ours stays under the
// limit is written "未调度" (not scheduled): it fails no test and no walk. A stall whose CPU time alone passes the
// limit is the program's however busy the machine is; so is a thread that waited for a CPU and then sat in a read of
// ours. The display server is the one process whose waits are weighed the same way: while the window thread is blocked
// on it (every look at the stalled thread that found it blocked found it waiting for the display server's reply), the
// time the server waited for a CPU in the gap is the machine's too; a server that was slow while it ran stays ours. The
// server is the peer of the process's connection to its X display; where there is none, or its process cannot be told,
// nothing of the kind is taken off. The line gives the thread's CPU time, its time waiting for a CPU (the
// machine's, and apart the part its own threads took: "等CPU 616 ms（本程序线程占用）"), its idle time in its loop
// with the wait for a CPU inside it ("事件循环空闲 490 ms，其中等CPU 480 ms"), the display server's wait for a CPU
// when it was blocked on it, the places seen while it stalled and those open at its end.
//
// The programs make one from VELM_STALL_MS=<ms>, VELM_STALL_WAIT_MS=<ms> (default 1000) and
// VELM_STALL_LOG=<file> (FromEnvironment); without VELM_STALL_MS nothing is watched and the hooks below cost a
// load of one flag.
class StallWatch {
public:
    struct Config {
        std::chrono::milliseconds limit{250};
        std::chrono::milliseconds waitLimit{1000}; // while a wait window shows
        std::string logPath;                       // empty: standard error
        bool stacks = true;                        // a short stack of the window thread with each line
    };

    static constexpr const char* kLimitVariable = "VELM_STALL_MS";
    static constexpr const char* kWaitLimitVariable = "VELM_STALL_WAIT_MS";
    static constexpr const char* kLogVariable = "VELM_STALL_LOG";
    static constexpr const char* kNotScheduled = "未调度";

    // Watches the calling thread, which runs the QCoreApplication's events; one watch at a time.
    explicit StallWatch(Config config);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // The watch the environment asks for, or none.
    static std::optional<Config> ConfigFromEnvironment();
    static std::unique_ptr<StallWatch> FromEnvironment();

    // The lines written so far. Called on the window thread, it first closes a stall that is still going
    // on (the window thread has been away since before the call).
    std::vector<std::string> Lines();
    // Whether a line tells of a stall the machine's load made ("未调度"), not the program.
    static bool IsNotScheduled(std::string_view line);

    // What is known of a stall when it is judged.
    struct Facts {
        std::chrono::milliseconds wall{0};
        std::chrono::milliseconds cpu{0};             // the window thread's CPU time in it
        std::chrono::milliseconds limit{0};           // the limit it passed
        std::chrono::milliseconds loopWait{0};        // the time it sat idle in its event loop
        std::chrono::milliseconds runDelay{-1};       // the time it waited for a CPU; -1 where the kernel does not tell
        std::chrono::milliseconds idleRunDelay{0};    // the part of runDelay inside loopWait (woken from the poll)
        bool blockedOnDisplay = false;                // the looks at the thread found it blocked only on the display
        std::chrono::milliseconds serverRunDelay{-1}; // the display server's wait for a CPU in it; -1 not known
        std::chrono::milliseconds otherThreadsCpu{0}; // the CPU time of the program's other threads in it
        int cpus = 1;                                 // the CPUs the window thread may run on
    };
    static bool NotScheduled(const Facts& facts);

    // The runner's wait or progress window shows (with its text) / is gone (counted: windows of nested
    // work). Either is a moment the window thread is alive.
    static void WaitWindowShown(const std::string& text);
    static void WaitWindowHidden();

    // Names what the window thread does for the life of the object ("命令 保存", "对话框 CDlgLogin");
    // the places open when a stall is seen go into its line. Only the watched thread's places count.
    // The text is asked for only while a watch runs.
    class Place {
    public:
        template <class Describe>
        explicit Place(Describe&& describe) {
            if (Watched()) {
                Open(describe());
            }
        }
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        static bool Watched();
        void Open(std::string what);
        bool m_open = false;
    };

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sys
