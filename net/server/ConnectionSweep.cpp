#include "net/server/ConnectionSweep.h"

#include <algorithm>

namespace wire {

ConnectionSweep::Step ConnectionSweep::Judge(HostConnection& c, std::chrono::steady_clock::time_point now) const {
    if (c.closing) {
        // Its last replies are watched like any others.
        if (c.socket->PendingBytes() > 0) {
            c.WatchSending(now, m_limits.slowWindow, m_limits.minRate);
            if (now - c.sendProgress > m_limits.sendStallLimit) {
                return {Act::CloseNow, "takes no reply"};
            }
        }
        return {};
    }
    if (!c.refusal.empty()) {
        return now - c.connectedAt > m_limits.refusalWait ? Step{Act::CloseNow, "over the cap of its address"} : Step{};
    }
    // Not read while held back, so its closing is looked for here: what it asked for is not served. (A
    // request whose reply went out whole is served: a client that took it and left is read as gone once the
    // loop has taken its worker's result.)
    const bool servedNotTaken = c.busy && c.control && c.control->HasReplyLeft();
    if (c.HeldBack() && !servedNotTaken && c.PeerHasGone()) {
        return {Act::CloseNow, "gone while held back"};
    }
    if (c.socket->PendingBytes() > 0) {
        c.WatchSending(now, m_limits.slowWindow, m_limits.minRate);
        return now - c.sendProgress > m_limits.sendStallLimit ? Step{Act::CloseSlowReader, "takes no reply"} : Step{};
    }
    if (c.busy || c.held || c.AwaitsRoom()) {
        return {}; // held back by us, not silent
    }
    return JudgeReading(c, now);
}

ConnectionSweep::Step ConnectionSweep::JudgeReading(const HostConnection& c,
                                                    std::chrono::steady_clock::time_point now) const {
    const auto silent = now - c.lastByte;
    const auto frameAge = now - c.frameSince;
    const auto frameAllowed =
        m_limits.frameLimit +
        std::chrono::milliseconds(c.frameBytes * 1000 / std::max<std::size_t>(m_limits.frameRate, 1));
    // A first request that keeps coming at the frame rate is let finish; anything slower goes.
    const bool firstFrameDue = !c.framed && now - c.connectedAt > m_limits.firstFrameLimit &&
                               (!c.parser.HasPartialFrame() || static_cast<double>(c.frameBytes) <
                                                                   static_cast<double>(m_limits.frameRate) *
                                                                       std::chrono::duration<double>(frameAge).count());
    if (firstFrameDue) {
        return {Act::CloseAfterReplies, "no request in time"};
    }
    if (c.parser.HasPartialFrame()) {
        if (frameAge > frameAllowed) {
            return {Act::CloseAfterReplies, "too slow over a frame"};
        }
        if (silent > m_limits.stallLimit) {
            return {Act::CloseAfterReplies, "stalled in a frame"};
        }
        return {};
    }
    return silent > m_limits.idleLimit ? Step{Act::CloseAfterReplies, "idle"} : Step{};
}

} // namespace wire
