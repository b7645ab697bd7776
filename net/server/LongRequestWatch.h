#pragma once

#include "net/server/RequestControl.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class QTimer;

// The requests being served, looked at every kLook while any is: one that computes long runs at a lower
// priority than the short ones (a short request takes well under a millisecond of the processors, however
// long it waits for one on a busy machine; one that waits for the write turn or a connection takes next
// to nothing), and one served longer than kLongRequest is offered to the admission rules, which may let its
// kept worker go to the short ones. Only the requests being served are looked at: no more than there are
// workers.
namespace wire {

class LongRequestWatch {
public:
    using Id = std::uint64_t;
    static constexpr std::chrono::milliseconds kLongProcessorTime{20};
    // A request computes when its processor time is more than 1/kComputingShare of the time it has been served.
    static constexpr int kComputingShare = 25;
    static constexpr std::chrono::milliseconds kLongRequest{100};
    static constexpr std::chrono::milliseconds kLook{20};

    // lengthen: the request has been served long; looked: a look is over (what waited may start now).
    LongRequestWatch(std::function<void(Id)> lengthen, std::function<void()> looked);
    ~LongRequestWatch();
    LongRequestWatch(const LongRequestWatch&) = delete;
    LongRequestWatch& operator=(const LongRequestWatch&) = delete;

    void Began(Id id, std::shared_ptr<RequestControl> control);
    void Ended(Id id);
    void Clear();
    std::size_t Count() const { return m_serving.size(); }
    // One look at the requests being served (the timer's).
    void Look();

private:
    struct Served {
        std::shared_ptr<RequestControl> control;
        std::chrono::steady_clock::time_point since;
    };

    std::function<void(Id)> m_lengthen;
    std::function<void()> m_looked;
    std::unordered_map<Id, Served> m_serving;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace wire
