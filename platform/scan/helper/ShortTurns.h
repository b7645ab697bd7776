#pragma once

#include <cstdint>

// The helper's turns on a CPU. It mostly waits, for the device and for VELM, and each wait ends in a wake-up;
// on a busy machine a woken process waits in turn for the task on its CPU to use up its turn (a few
// milliseconds, more than the work of a whole page). Asking for short turns lets it run as soon as it is woken.
namespace scanhelper {

// The turn asked for: the shortest the system grants.
constexpr std::uint64_t kTurnNanoseconds = 100'000;

// Asks for short turns for this process and the threads and processes it starts later (SANE's backends read
// on threads of their own); its niceness stays as it was. False where the system refuses; a system that knows
// no turn of its own for a process (before Linux 6.12) takes the request and keeps its own turns.
bool AskForShortTurns();

} // namespace scanhelper
