#include "platform/net/ReadyWatch.h"

#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>

#include <array>

namespace net {
namespace {

// Events taken in one turn of the loop; more wait for the next turn (the set stays readable).
constexpr int kEventsPerTurn = 256;

thread_local std::weak_ptr<ReadyWatch> t_watch;

} // namespace

std::shared_ptr<ReadyWatch> ReadyWatch::OfThisThread() {
    std::shared_ptr<ReadyWatch> watch = t_watch.lock();
    if (!watch) {
        watch = std::shared_ptr<ReadyWatch>(new ReadyWatch());
        if (watch->m_epoll < 0) {
            return nullptr; // no descriptor left now: the next socket tries again
        }
        t_watch = watch;
    }
    return watch;
}

ReadyWatch::ReadyWatch() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {
    if (m_epoll < 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { OnReady(); });
}

ReadyWatch::~ReadyWatch() {
    if (m_notifier) {
        // The last socket may go from inside OnReady, while the notifier's signal is being served.
        m_notifier->setEnabled(false);
        QObject::disconnect(m_notifier.get(), nullptr, nullptr, nullptr);
        m_notifier.release()->deleteLater();
    }
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
}

ReadyWatch::Token ReadyWatch::Add(int fd, Handler handler) {
    const Token token = m_next++;
    auto entry = std::make_shared<Entry>();
    entry->fd = fd;
    entry->handler = std::move(handler);
    m_entries.emplace(token, std::move(entry));
    return token;
}

void ReadyWatch::Want(Token token, bool read, bool write) {
    const auto it = m_entries.find(token);
    if (it == m_entries.end()) {
        return;
    }
    Entry& e = *it->second;
    if (e.inSet && e.read == read && e.write == write) {
        return;
    }
    e.read = read;
    e.write = write;
    if (!read && !write) {
        if (e.inSet) {
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, e.fd, nullptr);
            e.inSet = false;
        }
        return;
    }
    epoll_event event{};
    event.events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    event.data.u64 = token;
    if (::epoll_ctl(m_epoll, e.inSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &event) == 0) {
        e.inSet = true;
    }
}

void ReadyWatch::Remove(Token token) {
    const auto it = m_entries.find(token);
    if (it == m_entries.end()) {
        return;
    }
    if (it->second->inSet) {
        // Before its descriptor closes: a number used again must not find it still in the set.
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second->fd, nullptr);
    }
    m_entries.erase(it);
}

void ReadyWatch::OnReady() {
    // A handler may end the last socket and with it this watch: it goes once the turn is over.
    const std::shared_ptr<ReadyWatch> self = shared_from_this();
    std::array<epoll_event, kEventsPerTurn> events{};
    const int count = ::epoll_wait(m_epoll, events.data(), kEventsPerTurn, 0);
    for (int i = 0; i < count; ++i) {
        const auto it = m_entries.find(events[i].data.u64);
        if (it == m_entries.end()) {
            continue; // stopped watching earlier in this turn
        }
        // Kept while its handler runs, whatever the handler removes.
        const std::shared_ptr<Entry> entry = it->second;
        const std::uint32_t ready = events[i].events;
        const bool broken = (ready & (EPOLLHUP | EPOLLERR)) != 0;
        const bool readable = entry->read && (broken || (ready & EPOLLIN) != 0);
        const bool writable = entry->write && (broken || (ready & EPOLLOUT) != 0);
        if (readable || writable) {
            entry->handler(readable, writable);
        }
    }
}

} // namespace net
