#pragma once

#include "platform/ui/core/WorkMonitor.h"
#include "platform/ui/core/WorkRunner.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CDlgProgress;
class CDlgWait;
class QObject;
class QWidget;

// The program's one runner of long work. Import, export, backup, restore, refresh, scanning and template
// generation all go through it, so that the window that accompanies the work stays alive:
//
//   LongWork work("正在导入，请稍候...");                          // the wait window and its busy bar
//   LongWork work("正在导入...", LongWork::Window::Progress);     // or the progress window
//   work.Disable(m_btnImport);                                    // controls that would start it again
//   bool ok = work.OnWorker([&](ui::WorkMonitor& m) { ...; m.SetPos(50); ...; return ok; });
//   bool ok = work.InSlices([&](ui::WorkMonitor& m) { for (...) { OneStep(); m.Tick(); } return ok; });
//
// OnWorker runs the work on a thread of its own while the UI thread keeps its event loop. The work
// touches no widget and not the program's database connection: it opens what it needs itself (a
// CAdoDatabase of its own on a data, backup or report file, or on the SQL Server database).
// InSlices runs the work on the UI thread, for work that needs the program's own connection (an
// Access-kind database is held exclusively by it): the work calls Tick between slices and the events are
// pumped there, at most every kPumpInterval.
// Either way, while the work runs its window shows and animates, the controls given to Disable are
// disabled, and mouse, key and close input to the windows that were open when it began is dropped (not
// kept for later), so nothing starts the work twice or closes a window under it; a message box that the
// work shows (from either thread) takes input as usual. The work's result comes back on the UI thread as
// the return value; an exception that the work throws is thrown again on the UI thread once the window
// is gone. Without a QApplication the work simply runs, with a monitor that shows nothing. Work started
// while other work runs (an office conversion inside the opening of an archive) shows no window of its
// own: the running work's window and input guard serve both. The code below the windows that has long
// work of its own (the office viewer, the data channel, the cells' photo, the page pictures) is handed
// Runner(), which runs it here.
class LongWork {
public:
    enum class Window { Wait, Progress };
    static constexpr std::chrono::milliseconds kPumpInterval{10};

    explicit LongWork(std::string text, Window window = Window::Wait);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // A control that would start the work again: disabled while it runs, enabled again afterwards.
    LongWork& Disable(QWidget* control);
    // For work that is often over at once (opening an archive): the window shows only once the work has
    // run this long; input is held off from the start all the same.
    LongWork& ShowAfter(std::chrono::milliseconds delay) {
        m_showDelay = delay;
        return *this;
    }

    template <class Work>
    auto OnWorker(Work&& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&> {
        return Run(true, work);
    }
    template <class Work>
    auto InSlices(Work&& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&> {
        return Run(false, work);
    }

    // Whether any long work runs now.
    static bool IsRunning();
    // This runner as the code below the windows takes it. Work it is given off the window thread runs at
    // once there: nothing on the window thread waits for it.
    static ui::WorkRunner& Runner();
    // The window of the running work (one of the two is set while it runs).
    CDlgWait* WaitWindow() const { return m_wait.get(); }
    CDlgProgress* ProgressWindow() const { return m_progress.get(); }

private:
    class Monitor;
    class InputGuard;

    template <class Work>
    auto Run(bool onWorker, Work& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&> {
        using Result = std::invoke_result_t<Work&, ui::WorkMonitor&>;
        if constexpr (std::is_void_v<Result>) {
            Execute(onWorker, [&work](ui::WorkMonitor& m) { work(m); });
        } else {
            std::optional<Result> result;
            Execute(onWorker, [&work, &result](ui::WorkMonitor& m) { result.emplace(work(m)); });
            return std::move(*result);
        }
    }

    void Execute(bool onWorker, const std::function<void(ui::WorkMonitor&)>& body);
    void Begin();
    void ShowWindow();
    void End();
    void Pump();
    void ShowPos(int percent);
    void ShowText(const std::string& text);

    std::string m_text;
    Window m_window;
    std::vector<std::pair<QPointer<QWidget>, bool>> m_disabled;
    std::unique_ptr<CDlgWait> m_wait;
    std::unique_ptr<CDlgProgress> m_progress;
    std::unique_ptr<InputGuard> m_guard;
    std::unique_ptr<QObject> m_context; // what the worker's reports are posted to
    std::chrono::milliseconds m_showDelay{0};
    int m_percent = 0;
    bool m_begun = false;
    bool m_windowShown = false;
    std::chrono::steady_clock::time_point m_lastPump;
};
