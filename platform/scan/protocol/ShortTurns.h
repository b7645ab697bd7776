#pragma once

#include <cstdint>

// Short turns on a CPU for both sides of a scan. The helper and the thread that takes its pages mostly wait, for the
// device and for each other, and each wait ends in a wake-up; on a busy machine a woken thread waits in turn for the
// task on its CPU to use up its turn (a few milliseconds, more than the work of a whole page). A thread that asks for
// short turns runs as soon as it is woken; its share of the CPU stays what it was.
namespace scan {

// The turn asked for: the shortest the system grants.
constexpr std::uint64_t kTurnNanoseconds = 100'000;

// Asks for short turns for the calling thread and the threads and processes it starts later (SANE's backends read on
// threads of their own); its niceness stays as it was. False where the system refuses; a system that knows no turn of
// its own for a process (before Linux 6.12) takes the request and keeps its own turns.
bool AskForShortTurns();

// Short turns for the calling thread while the object lives, and the thread's own turns again after: for a thread of
// the program, which does other work than waiting for the helper.
class ShortTurnsWhile {
public:
    ShortTurnsWhile();
    ~ShortTurnsWhile();
    ShortTurnsWhile(const ShortTurnsWhile&) = delete;
    ShortTurnsWhile& operator=(const ShortTurnsWhile&) = delete;

private:
    std::uint64_t m_ownTurn = 0;
    bool m_asked = false;
};

} // namespace scan
