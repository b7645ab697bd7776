#include "platform/sys/turns/ShortTurns.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace sys {

namespace {

// The system's own record of a task's scheduling (sched_attr, its first version): the C library has no
// wrapper for it.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

// Sets the calling thread's turn (0: the system's own), keeping its policy, niceness and flags; the turn it had. A
// normal thread's runtime is the length of its turn.
bool SetTurn(std::uint64_t nanoseconds, std::uint64_t* had = nullptr) {
    SchedulingAttributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) {
        return false;
    }
    if (had != nullptr) {
        *had = attributes.runtime;
    }
    attributes.size = sizeof attributes;
    attributes.runtime = nanoseconds;
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

} // namespace

bool AskForShortTurns() {
    return SetTurn(kShortTurnNanoseconds);
}

bool TakeSystemTurns() {
    return SetTurn(0);
}

ShortTurnsWhile::ShortTurnsWhile() : m_asked(SetTurn(kShortTurnNanoseconds, &m_had)) {}

ShortTurnsWhile::~ShortTurnsWhile() {
    if (m_asked) {
        // Where the system refuses it now, the thread keeps short turns, and its share of the CPU.
        (void)SetTurn(m_had);
    }
}

} // namespace sys
