#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace systest {

// The length of a task's turn on the CPU as the system reports it (0 where it reports none); 0 is the calling thread.
inline std::uint64_t TurnOf(int task) {
    struct {
        std::uint32_t size, policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime, deadline, period;
    } attributes{};
    if (::syscall(SYS_sched_getattr, task, &attributes, sizeof attributes, 0) != 0) {
        return 0;
    }
    return attributes.runtime;
}

} // namespace systest
