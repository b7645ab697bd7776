#pragma once

#include "net/server/HostConnection.h"
#include "net/server/HostLimits.h"

#include <chrono>

// The sweep's rules for one connection, run on every connection by a timer of the host: a connection goes
// when it is silent, stalled or too slow over a frame, takes no reply, sent no request in time, or left
// while it was held back. The host carries out what is decided; the rules keep nothing of their own.
namespace wire {

class ConnectionSweep {
public:
    enum class Act {
        Keep,
        CloseAfterReplies, // its replies queued still leave
        CloseNow,
        CloseSlowReader, // closed now, and its address does not count as quiet for a while
    };
    struct Step {
        Act act = Act::Keep;
        const char* why = "";
    };

    explicit ConnectionSweep(const HostLimits& limits) : m_limits(limits) {}

    // What becomes of the connection at now (it notes how its replies are taken on the way).
    Step Judge(HostConnection& c, std::chrono::steady_clock::time_point now) const;

private:
    // A connection that is read and holds back nothing of ours: silent, stalled or slow over its frame.
    Step JudgeReading(const HostConnection& c, std::chrono::steady_clock::time_point now) const;

    const HostLimits& m_limits;
};

} // namespace wire
