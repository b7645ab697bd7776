#include "app/work/LongWork.h"

#include "common/db/CDataAccess.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/ServeUntil.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// The wait of an Ahead that nobody joined, as it goes.
constexpr const char* kReading = "正在读取，请稍候...";
constexpr std::chrono::milliseconds kUnjoinedWindowDelay{300};

} // namespace

// What the worker and the window thread share: the worker touches nothing else of the window thread's, so that an
// Ahead gone once its last step is over (not once its worker is free) leaves the worker nothing dangling.
struct LongWork::Ahead::State {
    std::mutex mutex;
    std::size_t done = 0;    // the steps over, whether they ran to their end or threw
    std::size_t awaited = 0; // the steps the window thread waits for
    QEventLoop* loop = nullptr;
    std::vector<std::exception_ptr> errors; // by step; taken by the join that covers it
};

LongWork::Ahead::Ahead(CDataAccess& db, std::vector<Step> steps)
    : m_state(std::make_shared<State>()), m_count(steps.size()) {
    m_state->errors.resize(m_count);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        for (std::size_t i = 0; i < m_count; ++i) {
            try {
                steps[i](db);
            } catch (...) {
                m_state->errors[i] = std::current_exception();
            }
        }
        m_state->done = m_count;
        return;
    }
    StartOnWorker([state = m_state, &db, steps = std::move(steps)] {
        std::optional<Loan> loan;
        loan.emplace(db);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::exception_ptr error;
            try {
                steps[i](loan->Database());
            } catch (...) {
                error = std::current_exception();
            }
            if (i + 1 == steps.size()) {
                // Given back before the last step is told done: the window thread may use the connection then.
                loan.reset();
            }
            const std::lock_guard lock(state->mutex);
            state->errors[i] = error;
            state->done = i + 1;
            if (state->loop != nullptr && state->done >= state->awaited) {
                QMetaObject::invokeMethod(state->loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }
    });
}

LongWork::Ahead::~Ahead() {
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->done == m_count) {
            return;
        }
    }
    // The window thread must not find the connection lent when it next uses it.
    try {
        LongWork work(kReading);
        work.ShowAfter(kUnjoinedWindowDelay);
        Join(work, m_count);
    } catch (...) {
        // Nobody took the steps' results: their failure has nobody to tell.
    }
}

void LongWork::Ahead::Join(LongWork& work, std::size_t count) {
    count = std::min(count, m_count);
    const auto reached = [this, count] {
        const std::lock_guard lock(m_state->mutex);
        return m_state->done >= count;
    };
    if (!reached()) {
        const sys::StallWatch::Place place([&work] { return "长任务 " + work.m_text; });
        work.Begin();
        QEventLoop loop;
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->awaited = count;
            m_state->loop = m_state->done >= count ? nullptr : &loop;
        }
        ui::ServeUntil(loop, reached);
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->loop = nullptr;
        }
        work.End();
    }
    std::exception_ptr error;
    {
        const std::lock_guard lock(m_state->mutex);
        for (std::size_t i = 0; i < count && !error; ++i) {
            error = std::exchange(m_state->errors[i], nullptr);
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
}
