#pragma once

#include <cstdint>

// Short turns on a CPU for the threads that mostly wait to be woken: the scanner's helper and the thread that takes
// its pages, the window thread while it waits for another thread, a worker of long work while it waits for its next
// job. Each wait ends in a wake-up, and on a busy machine a woken thread waits in turn for the task on its CPU to use
// up its turn (a few milliseconds, more than many a whole work). A thread that asks for short turns runs as soon as it
// is woken; its share of the CPU stays what it was. Work that keeps a CPU busy runs with the system's turns: cut into
// short ones, it would wait behind every other task at every turn.
namespace sys {

// The turn asked for: the shortest the system grants.
constexpr std::uint64_t kShortTurnNanoseconds = 100'000;

// Asks for short turns for the calling thread and the threads and processes it starts later (SANE's backends read on
// threads of their own); its niceness stays as it was. False where the system refuses; a system that knows no turn of
// its own for a process (before Linux 6.12) takes the request and keeps its own turns.
[[nodiscard]] bool AskForShortTurns();
// The system's own turns for the calling thread again.
[[nodiscard]] bool TakeSystemTurns();

// Short turns for the calling thread while the object lives, and the turns it had again after.
class ShortTurnsWhile {
public:
    ShortTurnsWhile();
    ~ShortTurnsWhile();
    ShortTurnsWhile(const ShortTurnsWhile&) = delete;
    ShortTurnsWhile& operator=(const ShortTurnsWhile&) = delete;

private:
    std::uint64_t m_had = 0;
    bool m_asked = false;
};

} // namespace sys
