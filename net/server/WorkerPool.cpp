#include "net/server/WorkerPool.h"

#include "platform/sys/turns/ShortTurns.h"

#include <algorithm>

namespace wire {
namespace {

thread_local bool t_retire = false;

} // namespace

WorkerPool::WorkerPool(std::size_t maxThreads) : m_maxThreads(std::max<std::size_t>(maxThreads, 1)) {
    m_keeper = std::thread([this] { Keep(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_keeperWake.notify_all();
    // The keeper first: once it is joined no thread is being made.
    m_keeper.join();
    for (const std::unique_ptr<Worker>& w : m_threads) {
        w->thread.join();
    }
}

void WorkerPool::RetireThisThread() {
    t_retire = true;
}

std::size_t WorkerPool::Wanted() const {
    if (m_queue.size() <= m_idle) {
        return 0;
    }
    const std::size_t alive = m_threads.size() - m_ended;
    return alive >= m_maxThreads ? 0 : std::min(m_queue.size() - m_idle, m_maxThreads - alive);
}

void WorkerPool::Post(Job job) {
    bool wanted = false;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_queue.push_back(std::move(job));
        wanted = Wanted() > 0;
    }
    m_wake.notify_one();
    if (wanted) {
        m_keeperWake.notify_one();
    }
}

void WorkerPool::Keep() {
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
        m_keeperWake.wait(hold, [this] { return m_stopping || m_ended > 0 || Wanted() > 0; });
        if (m_stopping) {
            return;
        }
        std::vector<std::unique_ptr<Worker>> ended;
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if ((*it)->ended) {
                ended.push_back(std::move(*it));
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        m_ended = 0;
        // Counted idle from now, so that the jobs that come meanwhile ask for no more than they need.
        std::vector<Worker*> made;
        for (std::size_t n = Wanted(); n > 0; --n) {
            m_threads.push_back(std::make_unique<Worker>());
            made.push_back(m_threads.back().get());
            ++m_idle;
        }
        hold.unlock();
        for (const std::unique_ptr<Worker>& w : ended) {
            w->thread.join(); // it has left Run: the join is immediate
        }
        ended.clear();
        for (Worker* w : made) {
            w->thread = std::thread([this, w] { Run(*w); });
        }
        hold.lock();
    }
}

std::size_t WorkerPool::Threads() const {
    const std::lock_guard<std::mutex> hold(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_threads.begin(), m_threads.end(), [](const std::unique_ptr<Worker>& w) { return !w->ended; }));
}

void WorkerPool::Run(Worker& self) {
    // A worker waits for its next job with short turns on a CPU, so that a request posted on a busy machine does not
    // wait for the task on the worker's CPU to use up its turn; the job itself runs with the system's turns.
    (void)sys::AskForShortTurns();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            // While the pool may still make threads, a job waits only for its thread to be made: the newest
            // goes first, so that a burst of hundreds does not hold a later one behind the making of all its
            // threads (each is made in turn, on a crowded machine slowly). With all the threads it may have,
            // jobs wait for one to be free and go in the order they came.
            if (m_threads.size() - m_ended < m_maxThreads) {
                job = std::move(m_queue.back());
                m_queue.pop_back();
            } else {
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            --m_idle;
        }
        (void)sys::TakeSystemTurns();
        job();
        job = nullptr;
        (void)sys::AskForShortTurns();
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (t_retire) {
            // Its place goes to a new thread when one is needed (a job posted while this one finished found
            // none and could have none made, this one still counting); the keeper joins this one.
            self.ended = true;
            ++m_ended;
            m_keeperWake.notify_one();
            return;
        }
        ++m_idle;
    }
}

} // namespace wire
