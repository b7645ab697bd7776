#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys {

// A watchdog of the window thread. While one lives, a second thread watches the thread that made it:
// any time that thread's event loop does not come round for longer than the limit while no wait window of
// the runner of long work shows, one line is written (to the log file, or to standard error without one): when the
// stall began, how long it lasted, where it happened (the places open on the window thread: the command,
// the dialog, the long work) and a short stack of the window thread, taken while it was stuck.
//
// The programs make one from VELM_STALL_MS=<ms> and VELM_STALL_LOG=<file> (FromEnvironment); without
// VELM_STALL_MS nothing is watched and the hooks below cost a load of one flag.
class StallWatch {
public:
    struct Config {
        std::chrono::milliseconds limit{250};
        std::string logPath; // empty: standard error
        bool stacks = true;  // a short stack of the window thread with each line
    };

    static constexpr const char* kLimitVariable = "VELM_STALL_MS";
    static constexpr const char* kLogVariable = "VELM_STALL_LOG";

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

    // The runner's wait or progress window shows / is gone (counted: windows of nested work). Either is
    // a moment the window thread is alive.
    static void WaitWindowShown();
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
