/*
 * Counts the held bytes and their peak in two atomics, without a lock.
 */
#include "net/server/MemoryAccount.h"

namespace wire {

bool MemoryAccount::TryTake(std::size_t bytes) {
    std::size_t held = m_held.load();
    do {
        // Subtracting avoids a sum that overflows: with a bound of 100 and 70 held, 40 is refused
        // as 70 > 60.
        if (bytes > m_bound || held > m_bound - bytes) {
            return false;
        }
    } while (!m_held.compare_exchange_weak(held, held + bytes));
    NotePeak(held + bytes);
    return true;
}

void MemoryAccount::Take(std::size_t bytes) {
    NotePeak(m_held.fetch_add(bytes) + bytes);
}

void MemoryAccount::GiveBack(std::size_t bytes) {
    m_held.fetch_sub(bytes);
}

void MemoryAccount::NotePeak(std::size_t held) {
    std::size_t peak = m_peak.load();
    // A failed exchange reloads peak, so a higher one set meanwhile is kept.
    while (held > peak && !m_peak.compare_exchange_weak(peak, held)) {
    }
}

} // namespace wire
