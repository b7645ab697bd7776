#include "platform/ui/OffWindowThread.h"

#include "platform/ui/ServeUntil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace ui {
namespace {

// What the work's thread and the waiting window thread share; the thread keeps it alive for as long as the
// work runs, also after a bounded wait gave up.
struct Shared {
    std::function<void()> work;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    // Set and cleared by the window thread only: the loop that waits, while it waits.
    QEventLoop* loop = nullptr;
};

void Start(const std::shared_ptr<Shared>& shared) {
    std::thread([shared] {
        try {
            shared->work();
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [shared] {
                    if (shared->loop != nullptr) {
                        shared->loop->quit();
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

// Waits in an event loop until the work is done or the bound passes; whether it is done.
bool Wait(const std::shared_ptr<Shared>& shared, std::chrono::milliseconds bound) {
    QEventLoop loop;
    QTimer limit;
    bool passed = false;
    if (bound.count() > 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            passed = true;
            loop.quit();
        });
        limit.start(bound);
    }
    shared->loop = &loop;
    ServeUntil(loop, [&] { return passed || shared->done.load(); });
    shared->loop = nullptr;
    return shared->done.load();
}

} // namespace

void RunOffWindowThread(const std::function<void()>& work) {
    if (QCoreApplication::instance() == nullptr) {
        work();
        return;
    }
    auto shared = std::make_shared<Shared>();
    // The work is the caller's, which waits for it to end: it may touch what the caller holds.
    shared->work = [&work] { work(); };
    Start(shared);
    Wait(shared, std::chrono::milliseconds(0));
    if (shared->error) {
        std::rethrow_exception(shared->error);
    }
}

bool RunOffWindowThread(std::function<void()> work, std::chrono::milliseconds bound) {
    if (QCoreApplication::instance() == nullptr) {
        work();
        return true;
    }
    auto shared = std::make_shared<Shared>();
    shared->work = std::move(work);
    Start(shared);
    if (!Wait(shared, bound)) {
        return false;
    }
    if (shared->error) {
        std::rethrow_exception(shared->error);
    }
    return true;
}

} // namespace ui
