#pragma once

#include "common/db/DatabaseRunner.h"
#include "platform/ui/core/WorkMonitor.h"
#include "platform/ui/core/WorkRunner.h"

#include <QPointer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CDataAccess;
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
//   bool ok = work.OnDatabase(*app.m_pDataAccess, [&](ui::WorkMonitor& m, CDataAccess& db) { ...; });
//   bool ok = work.InSlices([&](ui::WorkMonitor& m) { for (...) { OnePage(); m.Tick(); } return ok; });
//
// OnWorker runs the work on a thread of its own while the UI thread keeps its event loop. The work
// touches no widget and not the program's database connection: it opens what it needs itself (a
// CAdoDatabase of its own on a data, backup or report file).
// OnDatabase runs work on the program's database the same way, on a worker: work whose cost grows with the
// data (a subtree, a table, a whole file) never runs on the UI thread. The program's connection is lent to the
// worker for the while (CDataAccess::LendTo) and refuses the UI thread meanwhile, which only pumps its events;
// in network mode the worker sends its requests over a connection of its own to the data service
// (CDataAccess::ConnectionForWorker) and waits for them itself, while the UI thread only pumps. The work uses the
// database it is handed, not the program's pointer.
// InSlices runs the work on the UI thread, for work that must be done there (drawing pages with the view, a
// viewer control): the work calls Tick between slices, each bounded by its own work (one page, one row),
// never by the size of the data, and the events are pumped there, at most every kPumpInterval.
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
    // None: for the program's start, before the fonts and the artwork a window draws with are loaded (they
    // are what the work loads); the window thread keeps its event loop and shows nothing.
    enum class Window { Wait, Progress, None };
    static constexpr std::chrono::milliseconds kPumpInterval{10};

    explicit LongWork(std::string text, Window window = Window::Wait);
    ~LongWork();

    // From now on the windows the clerk works in are followed as they become active, so that a wait window
    // shown while none is active (a question just closed, the window manager slow to give the focus back)
    // still stands over the window it holds up. The program calls it at its start; a work's start calls it too.
    static void FollowActiveWindows();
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

    // [[nodiscard]] where the job answers a value (its success, its rows); laid out by hand for the requires clauses.
    // clang-format off
    template <class Work>
        requires std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&>>
    void OnWorker(Work&& work) {
        Run(true, work);
    }
    template <class Work>
        requires(!std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&>>)
    [[nodiscard]] auto OnWorker(Work&& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&> {
        return Run(true, work);
    }
    template <class Work>
        requires std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&, CDataAccess&>>
    void OnDatabase(CDataAccess& db, Work&& work) {
        RunOnDatabase(db, work);
    }
    template <class Work>
        requires(!std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&, CDataAccess&>>)
    [[nodiscard]] auto OnDatabase(CDataAccess& db, Work&& work)
        -> std::invoke_result_t<Work&, ui::WorkMonitor&, CDataAccess&> {
        return RunOnDatabase(db, work);
    }
    template <class Work>
        requires std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&>>
    void InSlices(Work&& work) {
        Run(false, work);
    }
    template <class Work>
        requires(!std::is_void_v<std::invoke_result_t<Work&, ui::WorkMonitor&>>)
    [[nodiscard]] auto InSlices(Work&& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&> {
        return Run(false, work);
    } // clang-format on

    // A reading on the program's database for the code below the windows that cannot name this class (a search
    // box's rows): OnDatabase behind a wait window shown after the delay.
    static void ReadOnDatabase(const std::string& text, std::chrono::milliseconds showAfter, CDataAccess& db,
                               const std::function<void(CDataAccess&)>& read);

    // Steps of work on the program's database begun at once on one worker, one after the other, for a window that
    // builds itself meanwhile (an archive window's list and record are read while its controls are made): one hand-off
    // for them all, and the build and the reads share the wait. Join waits, as OnDatabase does, until the first steps
    // are done. The connection stays lent to the worker until the last step is done, so the window thread uses it only
    // after joining them all; an Ahead that goes unjoined waits for its steps as it goes. Without a QApplication the
    // steps simply run, at once.
    class Ahead {
    public:
        using Step = std::function<void(CDataAccess&)>;
        Ahead(CDataAccess& db, std::vector<Step> steps);
        ~Ahead();
        Ahead(const Ahead&) = delete;
        Ahead& operator=(const Ahead&) = delete;

        // Waits under the work (its window, its input guard) until the first `count` steps are done. An exception
        // that one of them threw is thrown again here, once.
        void Join(LongWork& work, std::size_t count);
        std::size_t StepCount() const { return m_count; }

    private:
        struct State;
        std::shared_ptr<State> m_state;
        std::size_t m_count = 0;
    };

    // Whether any long work runs now.
    static bool IsRunning();
    // The works handed to a worker so far in the process. Each is a wait for a CPU there and back on a busy machine:
    // tests count those of a road.
    static std::size_t HandOffs();
    // This runner as the code below the windows takes it. Work it is given off the window thread runs at
    // once there: nothing on the window thread waits for it.
    static ui::WorkRunner& Runner();
    // The same for work on the program's database (a record's store): OnDatabase with the wait window.
    static DatabaseRunner& RunnerOnDatabase();
    // The window of the running work (one of the two is set while it runs).
    CDlgWait* WaitWindow() const { return m_wait.get(); }
    CDlgProgress* ProgressWindow() const { return m_progress.get(); }

private:
    class Monitor;
    class InputGuard;

    // The text of the worker's own connection's last failure, handed to the program's database on the thread that
    // began the work once the work is over: the caller reads a failure's reason there, in either mode.
    class ErrorBack {
    public:
        explicit ErrorBack(CDataAccess& db) : m_db(db) {}
        ~ErrorBack();
        ErrorBack(const ErrorBack&) = delete;
        ErrorBack& operator=(const ErrorBack&) = delete;
        void Keep(std::string text) const { m_text = std::move(text); }

    private:
        CDataAccess& m_db;
        mutable std::optional<std::string> m_text;
    };

    // The program's database as the worker uses it, for the life of the object (made on the worker): the
    // database itself, lent to the worker's thread, or the worker's own connection to the data service, whose last
    // failure goes back through back.
    class Loan {
    public:
        explicit Loan(CDataAccess& db, const ErrorBack* back = nullptr);
        ~Loan();
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        CDataAccess& Database() const;

    private:
        CDataAccess& m_db;
        std::shared_ptr<CDataAccess> m_own;
        const ErrorBack* m_back;
    };

    template <class Work>
    auto RunOnDatabase(CDataAccess& db, Work& work) -> std::invoke_result_t<Work&, ui::WorkMonitor&, CDataAccess&> {
        const ErrorBack back(db);
        auto withLoan = [&db, &work, &back](ui::WorkMonitor& monitor) {
            const Loan loan(db, &back);
            return work(monitor, loan.Database());
        };
        return Run(true, withLoan);
    }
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
    // A job handed to a worker of the runner, counted as a hand-off.
    static void StartOnWorker(std::function<void()> job);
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

// A job of the logic that writes the program's database (deleting units, persons or archives, storing a row,
// clearing all data), on a worker behind the progress window, which follows what the job tells its monitor (with
// showAfter, only once the job has run that long). The job's answer; its error text stays in the database.
using DatabaseJob = std::function<bool(ui::WorkMonitor&, CDataAccess&)>;
[[nodiscard]] bool RunBehindWindow(CDataAccess& db, const std::string& text, const DatabaseJob& job,
                                   std::chrono::milliseconds showAfter = std::chrono::milliseconds(0));
// A durable write of a row or two (a command of a dialog) waits for the disk only a moment, unless the disk is slow:
// its window shows after this.
inline constexpr std::chrono::milliseconds kSmallWriteWindowDelay{300};
