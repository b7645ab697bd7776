#include "platform/scan/helper/ShortTurns.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace scanhelper {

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

} // namespace

bool AskForShortTurns() {
    SchedulingAttributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) {
        return false;
    }
    // A normal process's runtime is the length of its turn; its policy, niceness and flags are kept.
    attributes.size = sizeof attributes;
    attributes.runtime = kTurnNanoseconds;
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

} // namespace scanhelper
