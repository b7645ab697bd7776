#include "app/work/LongWork.h"

#include "app/dialogs/CDlgProgress.h"
#include "app/dialogs/CDlgWait.h"
#include "app/work/ProgramPagesLook.h"
#include "common/db/CDataAccess.h"
#include "platform/sys/StallWatch.h"
#include "platform/sys/turns/ShortTurns.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/ui/ServeUntil.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The windows last active, the latest first; a window closed leaves its place empty.
std::deque<QPointer<QWidget>>& ActiveWindowsSeen() {
    static std::deque<QPointer<QWidget>> seen;
    return seen;
}

constexpr std::size_t kActiveWindowsKept = 8;

void NoteActiveWindow(QWidget* active) {
    auto& seen = ActiveWindowsSeen();
    std::erase_if(seen, [active](const QPointer<QWidget>& w) { return w.isNull() || w == active; });
    seen.push_front(active);
    if (seen.size() > kActiveWindowsKept) {
        seen.pop_back();
    }
}

// Each window made active gets the event, whichever way it was activated.
class ActiveWindowFollower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            NoteActiveWindow(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

// The window the work holds up: the modal one on top, else the active one, else (no window active yet, the
// focus not given back after a question closed) the one last active that is still shown. The wait window is its
// child, so that the window manager keeps it above, also above a maximized or full-screen window; a wait window
// of no window could be put behind the main window by a click on it, and the program looked frozen.
QWidget* WaitedWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (const QPointer<QWidget>& window : ActiveWindowsSeen()) {
        if (!window.isNull() && window->isVisible()) {
            return window.data();
        }
    }
    return nullptr;
}

// The workers of long work, kept between works. On a busy machine a thread started for each work waited for a CPU
// before it began (the kernel places a new thread on whatever CPU it balances it to, behind the work running there),
// often longer than a record's read took; a kept worker is woken beside the window thread and begins at once. Work
// started while other work runs (from the window thread's events meanwhile) has a worker of its own, never a place
// behind the other: the works at once are few, and so are the workers kept. Never destroyed: a worker may still run
// at the program's exit.
QThreadPool& Workers() {
    static QThreadPool* const workers = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(std::numeric_limits<int>::max());
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *workers;
}

std::atomic<std::size_t> g_handOffs{0};

// A worker's turns on a CPU: the system's own for the work it is handed, short ones while it waits for the next, so
// that on a busy machine a hand-off does not wait for a CPU first.
class WorkerTurns {
public:
    // Where the system refuses either, the worker keeps the turns it had: only its wake-ups are slower.
    WorkerTurns() { (void)sys::TakeSystemTurns(); }
    ~WorkerTurns() { (void)sys::AskForShortTurns(); }
    WorkerTurns(const WorkerTurns&) = delete;
    WorkerTurns& operator=(const WorkerTurns&) = delete;
};

bool OnUiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

class LongWorkRunner final : public ui::WorkRunner {
protected:
    void Execute(const std::string& text, bool onWorker, const ui::WorkBody& body,
                 std::chrono::milliseconds showAfter) override {
        if (!OnUiThread()) {
            ui::NoWorkMonitor quiet;
            body(quiet);
            return;
        }
        LongWork work(text);
        work.ShowAfter(showAfter);
        if (onWorker) {
            work.OnWorker(body);
        } else {
            work.InSlices(body);
        }
    }
};

class LongWorkDatabaseRunner final : public DatabaseRunner {
protected:
    void Execute(const std::string& text, CDataAccess& db, const DatabaseWork& work) override {
        if (!OnUiThread()) {
            ui::NoWorkMonitor quiet;
            work(quiet, db);
            return;
        }
        LongWork(text).OnDatabase(db, work);
    }
};

} // namespace

// Drops the user's input to the windows that were open when the work began; windows opened later (a
// message box of the work) are left alone.
class LongWork::InputGuard : public QObject {
public:
    InputGuard() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            m_windows.emplace_back(window);
        }
        qApp->installEventFilter(this);
    }
    ~InputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        const bool closing = event->type() == QEvent::Close && widget->isWindow();
        if (!closing && !IsUserInput(event->type())) {
            return false;
        }
        QWidget* window = widget->window();
        for (const QPointer<QWidget>& guarded : m_windows) {
            if (guarded == window) {
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> m_windows;
};

// What the work reports: straight to the window on the UI thread, posted to it from the worker.
class LongWork::Monitor : public ui::WorkMonitor {
public:
    Monitor(LongWork& work, QObject* context) : m_work(work), m_context(context) {}

    void Tick() override {
        if (OnUiThread()) {
            m_work.Pump();
        }
    }
    void SetPos(int percent) override {
        Post([this, percent] { m_work.ShowPos(percent); });
    }
    void SetText(const std::string& text) override {
        Post([this, text] { m_work.ShowText(text); });
    }

private:
    void Post(std::function<void()> show) {
        if (m_context == nullptr) {
            return;
        }
        if (OnUiThread()) {
            show();
            m_work.Pump();
        } else {
            QMetaObject::invokeMethod(m_context, std::move(show), Qt::QueuedConnection);
        }
    }

    LongWork& m_work;
    QObject* m_context;
};

LongWork::ErrorBack::~ErrorBack() {
    if (m_text) {
        m_db.m_strError = std::move(*m_text);
    }
}

LongWork::Loan::Loan(CDataAccess& db, const ErrorBack* back) : m_db(db), m_own(db.ConnectionForWorker()), m_back(back) {
    if (!m_own) {
        db.LendTo(std::this_thread::get_id());
    }
}

LongWork::Loan::~Loan() {
    if (!m_own) {
        m_db.LendTo(std::thread::id());
    } else if (m_back != nullptr) {
        m_back->Keep(m_own->m_strError);
    }
}

CDataAccess& LongWork::Loan::Database() const {
    return m_own ? *m_own : m_db;
}

LongWork::LongWork(std::string text, Window window) : m_text(std::move(text)), m_window(window) {
    FollowActiveWindows();
}

void LongWork::FollowActiveWindows() {
    static bool following = false;
    if (following || !HasWidgets()) {
        return;
    }
    following = true;
    auto* follower = new ActiveWindowFollower;
    follower->setParent(qApp);
    qApp->installEventFilter(follower);
    if (QWidget* active = QApplication::activeWindow()) {
        NoteActiveWindow(active);
    }
}

LongWork::~LongWork() {
    End();
}

LongWork& LongWork::Disable(QWidget* control) {
    if (control != nullptr) {
        m_disabled.emplace_back(control, true);
    }
    return *this;
}

bool LongWork::IsRunning() {
    return ui::LongWorkDepth() > 0;
}

std::size_t LongWork::HandOffs() {
    return g_handOffs.load();
}

void LongWork::ReadOnDatabase(const std::string& text, std::chrono::milliseconds showAfter, CDataAccess& db,
                              const std::function<void(CDataAccess&)>& read) {
    LongWork work(text);
    work.ShowAfter(showAfter);
    work.OnDatabase(db, [&read](ui::WorkMonitor&, CDataAccess& lent) { read(lent); });
}

ui::WorkRunner& LongWork::Runner() {
    static LongWorkRunner runner;
    return runner;
}

DatabaseRunner& LongWork::RunnerOnDatabase() {
    static LongWorkDatabaseRunner runner;
    return runner;
}

void LongWork::StartOnWorker(std::function<void()> job) {
    ++g_handOffs;
    Workers().start([job = std::move(job)] {
        const WorkerTurns turns;
        // The program's pages that a long work pushes out are read back here, behind the window.
        const std::shared_ptr<ProgramPagesLook> pages = ProgramPagesLook::Begin(Workers());
        job();
        pages->End();
    });
}

void LongWork::Execute(bool onWorker, const std::function<void(ui::WorkMonitor&)>& body) {
    if (!HasWidgets()) {
        ui::NoWorkMonitor quiet;
        body(quiet);
        return;
    }
    const sys::StallWatch::Place place([this] { return "长任务 " + m_text; });
    Begin();
    Monitor monitor(*this, m_context.get());
    std::exception_ptr error;
    if (onWorker) {
        // The worker's end is told through a state it shares: once the work is over the worker touches nothing of
        // this frame, and this thread does not wait for it to be free again. On a busy machine a worker that has
        // just woken this one may wait for a CPU for a long while, and a wait for it would hold the window.
        struct Finish {
            std::mutex mutex;
            bool done = false;
            QEventLoop* loop = nullptr;
        };
        const auto finish = std::make_shared<Finish>();
        QEventLoop loop;
        ++g_handOffs;
        Workers().start([&body, &monitor, &error, finish] {
            const WorkerTurns turns;
            // The program's pages that a long work pushes out are read back here, behind the window.
            const std::shared_ptr<ProgramPagesLook> pages = ProgramPagesLook::Begin(Workers());
            try {
                body(monitor);
            } catch (...) {
                error = std::current_exception();
            }
            pages->End();
            const std::lock_guard lock(finish->mutex);
            finish->done = true;
            if (finish->loop != nullptr) {
                QMetaObject::invokeMethod(finish->loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
        });
        {
            const std::lock_guard lock(finish->mutex);
            finish->loop = finish->done ? nullptr : &loop;
        }
        ui::ServeUntil(loop, [&finish] {
            const std::lock_guard lock(finish->mutex);
            return finish->done;
        });
        const std::lock_guard lock(finish->mutex);
        finish->loop = nullptr;
    } else {
        try {
            body(monitor);
        } catch (...) {
            error = std::current_exception();
        }
    }
    End();
    if (error) {
        std::rethrow_exception(error);
    }
}

void LongWork::Begin() {
    const bool nested = ui::LongWorkDepth() > 0;
    ui::EnterLongWork();
    m_begun = true;
    m_context = std::make_unique<QObject>();
    for (auto& [control, wasEnabled] : m_disabled) {
        if (control) {
            wasEnabled = control->isEnabled();
            control->setEnabled(false);
        }
    }
    m_lastPump = {};
    if (nested) {
        return; // the window and the guard of the running work serve this one too
    }
    if (m_window == Window::None) {
        m_guard = std::make_unique<InputGuard>();
        return;
    }
    if (m_showDelay.count() > 0) {
        // Work that ends soon shows no window at all; the timer fires in whatever loop runs meanwhile.
        m_guard = std::make_unique<InputGuard>();
        QTimer::singleShot(m_showDelay, m_context.get(), [this] { ShowWindow(); });
        return;
    }
    ShowWindow();
    // The window is open before the guard takes the list: it takes no input either.
    m_guard = std::make_unique<InputGuard>();
    Pump();
}

void LongWork::ShowWindow() {
    if (m_wait || m_progress) {
        return;
    }
    QWidget* waitsFor = WaitedWindow();
    ui::Dialog* window = nullptr;
    if (m_window == Window::Wait) {
        m_wait = std::make_unique<CDlgWait>();
        m_wait->m_strMessage = m_text;
        if (m_wait->Create(waitsFor)) {
            // A message raised while the work runs is read whole: the wait window steps aside for it.
            ui::ShowBesideMessages(m_wait.get());
        }
        window = m_wait.get();
    } else {
        m_progress = std::make_unique<CDlgProgress>();
        m_progress->m_strMessage = m_text;
        if (m_progress->Open(waitsFor)) {
            m_progress->SetPos(m_percent);
            ui::ShowBesideMessages(m_progress.get());
        }
        window = m_progress.get();
    }
    // Code of the work may close the window waited for; its child goes with it and is forgotten here.
    QObject::connect(window, &QObject::destroyed, m_context.get(), [this] {
        m_wait.release();
        m_progress.release();
    });
    sys::StallWatch::WaitWindowShown(m_text);
    m_windowShown = true;
}

void LongWork::End() {
    if (!m_begun) {
        return;
    }
    m_begun = false;
    m_context.reset();
    m_guard.reset();
    if (m_windowShown) {
        m_windowShown = false;
        sys::StallWatch::WaitWindowHidden();
    }
    if (m_wait) {
        m_wait->DestroyWindow();
        m_wait.reset();
    }
    if (m_progress) {
        m_progress->Close();
        m_progress.reset();
    }
    for (auto& [control, wasEnabled] : m_disabled) {
        if (control && wasEnabled) {
            control->setEnabled(true);
        }
    }
    ui::LeaveLongWork();
}

void LongWork::Pump() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < kPumpInterval) {
        return;
    }
    m_lastPump = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The platform may hold a repaint back for a moment, which here would be until the next slice: the
    // bar shows its latest frame now.
    if (m_wait && m_wait->isVisible()) {
        m_wait->m_busyBar.repaint();
    }
}

void LongWork::ShowPos(int percent) {
    if (percent == m_percent) {
        return; // the window shows it already; a batch reports the same percent for many rows
    }
    m_percent = percent;
    if (m_progress) {
        m_progress->SetPos(percent);
    }
}

void LongWork::ShowText(const std::string& text) {
    m_text = text;
    if (m_wait) {
        m_wait->SetText(text);
    } else if (m_progress) {
        m_progress->SetDlgItemText(CDlgProgress::kMessageId, text);
    }
}

bool RunBehindWindow(CDataAccess& db, const std::string& text, const DatabaseJob& job,
                     std::chrono::milliseconds showAfter) {
    LongWork work(text, LongWork::Window::Progress);
    work.ShowAfter(showAfter);
    return work.OnDatabase(db, job);
}
