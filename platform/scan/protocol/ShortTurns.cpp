#include "platform/scan/protocol/ShortTurns.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace scan {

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

// Sets the calling thread's turn, keeping its policy, niceness and flags; the turn it had, or nothing where the system
// refuses.
bool SetTurn(std::uint64_t nanoseconds, std::uint64_t* had) {
    SchedulingAttributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) {
        return false;
    }
    if (had != nullptr) {
        *had = attributes.runtime;
    }
    // A normal thread's runtime is the length of its turn.
    attributes.size = sizeof attributes;
    attributes.runtime = nanoseconds;
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

} // namespace

bool AskForShortTurns() {
    return SetTurn(kTurnNanoseconds, nullptr);
}

ShortTurnsWhile::ShortTurnsWhile() : m_asked(SetTurn(kTurnNanoseconds, &m_ownTurn)) {}

ShortTurnsWhile::~ShortTurnsWhile() {
    if (m_asked) {
        // Nothing to do where the system refuses it now: the thread keeps short turns, and its share of the CPU.
        (void)SetTurn(m_ownTurn, nullptr);
    }
}

} // namespace scan
