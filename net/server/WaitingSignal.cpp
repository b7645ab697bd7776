#include "net/server/WaitingSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace wire {

WaitingSignal::WaitingSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitingSignal::~WaitingSignal() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void WaitingSignal::Set(bool waiting) {
    if (m_set.load() == waiting) {
        return;
    }
    m_set.store(waiting);
    if (m_fd < 0) {
        return; // without a descriptor the flag alone tells, at the end of each wait
    }
    std::uint64_t value = 1;
    // Nonblocking: a write that cannot add leaves it readable, a read of an empty one leaves it empty.
    if (waiting) {
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &value, sizeof value);
    } else {
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &value, sizeof value);
    }
}

} // namespace wire
