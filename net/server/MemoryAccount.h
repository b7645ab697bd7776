#pragma once

#include <atomic>
#include <cstddef>

// The bytes the data service holds for its clients, in all: the frames on their way (reserved by the length
// their header declares), the whole requests waiting for a worker or on one, the results being built and
// the replies not yet taken. One bound for all of them; the host and the workers take from it and give
// back to it from any thread.
namespace wire {

class MemoryAccount {
public:
    explicit MemoryAccount(std::size_t bound) : m_bound(bound) {}
    MemoryAccount(const MemoryAccount&) = delete;
    MemoryAccount& operator=(const MemoryAccount&) = delete;

    std::size_t Bound() const { return m_bound; }
    std::size_t Held() const { return m_held.load(); }
    // The most held at once since the account began.
    std::size_t Peak() const { return m_peak.load(); }
    // Takes the bytes when they fit within the bound with all that is held; false, taking nothing, otherwise.
    bool TryTake(std::size_t bytes);
    // Counts bytes the service holds already (a reply queued, bytes read before a connection was held back):
    // they count whatever the bound.
    void Take(std::size_t bytes);
    void GiveBack(std::size_t bytes);

private:
    void NotePeak(std::size_t held);

    const std::size_t m_bound;
    std::atomic<std::size_t> m_held{0};
    std::atomic<std::size_t> m_peak{0};
};

} // namespace wire
