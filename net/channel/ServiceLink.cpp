/*
 * Moves one Transfer across the service's socket: Advance writes the frame out, then reads until a
 * matching reply, a failure or a time limit. Progress is kept in the Transfer, so Advance can stop
 * at its time limit and a later call goes on from there. Open has to come before Advance and
 * DropIdleBytes, since both use the parser it makes and Close discards. Between requests,
 * StillOpen probes the connection and DropIdleBytes empties it.
 */
#include "net/channel/ServiceLink.h"

#include "net/wire/Frame.h"
#include "platform/ui/core/WorkMonitor.h"

#include <algorithm>
#include <cstdint>

namespace channel {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Counted per thread, so no lock is needed. Nothing here resets it: the cost of a stretch of work
// is the difference between two readings.
thread_local std::size_t t_socketCalls = 0;

} // namespace

void ServiceLink::Open(net::Socket socket, std::size_t maxReply) {
    m_socket = std::move(socket);
    m_parser = std::make_unique<wire::FrameParser>(maxReply);
}

void ServiceLink::Close() {
    m_socket.Close();
    m_parser.reset();
}

// On an idle connection, readable means either bytes nobody asked for or the peer's close, and
// both count as not open. The zero wait makes this a mere look.
bool ServiceLink::StillOpen() const {
    ++t_socketCalls;
    return m_socket.IsValid() && !net::WaitReadable(m_socket.Fd(), std::chrono::milliseconds(0));
}

bool ServiceLink::DropIdleBytes() {
    std::uint8_t buffer[kReadChunk];
    ++t_socketCalls;
    const long n = net::ReadSome(m_socket.Fd(), buffer, sizeof buffer);
    if (n == net::kWouldBlock) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    // The bytes go through the parser although their frames are dropped, because a frame may be
    // cut between two reads: its rest can then be matched up by the next call and is not mistaken
    // for the start of a new frame.
    m_parser->Feed(buffer, static_cast<std::size_t>(n));
    while (m_parser->Next()) {
    }
    return !m_parser->Broken();
}

// True once the transfer has an outcome, good or bad; false when `until` came first and the
// transfer is to be continued.
bool ServiceLink::Advance(Transfer& transfer, wire::Message& reply, std::chrono::steady_clock::time_point until,
                          ui::WorkMonitor* monitor, const Gone& gone) {
    // Between two slices the window catches up, or the work is looked at; a slice is short while they are.
    const auto slice = monitor != nullptr ? kWaitSlice : gone ? kGoneSlice : std::chrono::milliseconds::max();
    // The nearest of three bounds, never below zero: with 300 ms to the end, 50 ms to `until` and
    // a slice of 20 ms, the wait is 20 ms.
    auto waitFor = [&](std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end, until) -
                                                                                std::chrono::steady_clock::now());
        return std::max(std::chrono::milliseconds(0), std::min(left, slice));
    };
    std::uint8_t buffer[kReadChunk];
    while (!transfer.outcome) {
        if (monitor != nullptr) {
            monitor->Tick();
        }
        if (const std::optional<Outcome> away = gone ? gone() : std::nullopt) {
            // With 400 of 1000 bytes sent, the service cannot hold the whole request, so a loss is
            // reported as a failed send. With all 1000 sent it may have acted on the request, and
            // the loss stays a loss.
            const bool unsent = transfer.sent < transfer.frame.Size();
            return Finish(transfer, *away == Outcome::Lost && unsent ? Outcome::SendFailed : *away);
        }
        const auto now = std::chrono::steady_clock::now();
        if (transfer.sent < transfer.frame.Size()) {
            // A peer that takes nothing for this long is given up.
            const auto giveUp = transfer.lastSent + kSendStall * (kMaxSendStalls + 1);
            // Looked at before `until`, so a stalled transfer ends here and is not handed back as
            // unfinished. The stall is measured from the last bytes taken, so a slow peer that
            // keeps taking some is not cut off.
            if (now >= giveUp) {
                return Finish(transfer, Outcome::SendFailed);
            }
            if (now >= until) {
                return false;
            }
            ++t_socketCalls;
            if (!net::WaitWritable(m_socket.Fd(), waitFor(giveUp))) {
                continue;
            }
            const auto [piece, left] = transfer.frame.From(transfer.sent);
            ++t_socketCalls;
            const long n = net::WriteSome(m_socket.Fd(), piece, left);
            if (n == net::kIoError) {
                return Finish(transfer, Outcome::SendFailed);
            }
            if (n > 0) {
                transfer.sent += static_cast<std::size_t>(n);
                transfer.lastSent = std::chrono::steady_clock::now();
                // The time for the reply starts anew with each piece taken, so a long upload does
                // not use it up: after 40 s of sending, a time-out of 30 s is still whole.
                transfer.deadline = transfer.lastSent + transfer.timeout;
            }
            continue;
        }
        // Parsed before the deadline is checked, so a reply fed in the last pass counts even if
        // the time has run out since.
        while (std::optional<wire::FrameParser::Event> event = m_parser->Next()) {
            using Kind = wire::FrameParser::Event::Kind;
            if (event->kind == Kind::BadMagic || event->kind == Kind::Oversized) {
                return Finish(transfer, Outcome::Lost);
            }
            // Only the reply to this request counts; anything else is dropped.
            const std::optional<int> got = wire::CommandOf(event->text);
            if (got != transfer.expected && got != transfer.other) {
                continue;
            }
            if (event->kind == Kind::BadCrc) {
                return Finish(transfer, Outcome::Corrupted);
            }
            if (wire::DecodeMessage(event->text, std::move(event->binary), reply) != wire::DecodeResult::Ok) {
                return Finish(transfer, Outcome::NotGbk);
            }
            // The service had no room for this connection and says which cap it met; it closes it.
            if (reply.argument.rfind(wire::kOverConnectionCap, 0) == 0) {
                // Kept in the transfer because the outcome alone does not tell which cap was met;
                // CDataChannel::Carry takes the text from here.
                transfer.refusal = reply.argument;
                return Finish(transfer, Outcome::Refused);
            }
            return Finish(transfer, Outcome::Replied);
        }
        if (now >= transfer.deadline) {
            return Finish(transfer, Outcome::TimedOut);
        }
        if (now >= until) {
            return false;
        }
        ++t_socketCalls;
        if (!net::WaitReadable(m_socket.Fd(), waitFor(transfer.deadline))) {
            continue;
        }
        ++t_socketCalls;
        const long n = net::ReadSome(m_socket.Fd(), buffer, sizeof buffer);
        if (n == net::kWouldBlock) {
            continue;
        }
        if (n <= 0) {
            return Finish(transfer, Outcome::Lost);
        }
        m_parser->Feed(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t ServiceLink::SocketCallsOnThisThread() {
    return t_socketCalls;
}

// Returns true so that Advance can record the outcome and report the end in one statement. The
// socket stays as it is, even after a loss: closing it is left to the caller.
bool ServiceLink::Finish(Transfer& transfer, Outcome outcome) {
    transfer.outcome = outcome;
    return true;
}

} // namespace channel
