// The service's host: the room its frames on their way take in the memory account, and the memory of their
// long parts made as their bytes arrive.
#include "net/server/ServiceHost.h"

#include "net/server/RoomLine.h"

#include <QTimer>

#include <algorithm>

namespace wire {

void ServiceHost::MakePartAway(Connection& c) {
    const std::size_t size = c.parser.LongPartToMake();
    const std::size_t wanted = c.parser.ReadyWanted();
    if (size == 0 || wanted == 0 || c.makingStep || c.waitingRoom || !m_partMaker) {
        return;
    }
    if (c.PeerHasGone()) {
        // Nothing is made for a sender that has gone; its close is read once the loop is back.
        CloseNow(c, "gone in the middle of a frame");
        return;
    }
    if (!c.making) {
        c.making = m_partMaker->Begin(size);
    }
    c.makingStep = true;
    m_partMaker->MakeUpTo(c.making, wanted, m_sweeper.get(),
                          [this, id = c.id](LongPartMaker::Step step) { OnPartMade(id, std::move(step)); });
}

void ServiceHost::OnPartMade(std::uint64_t id, LongPartMaker::Step step) {
    Connection* c = Find(id);
    if (c == nullptr || c->closing) {
        if (step.whole && m_partMaker) {
            m_partMaker->Free(std::move(*step.whole));
        }
        return;
    }
    c->makingStep = false;
    if (step.failed) {
        CloseNow(*c, "out of memory for its frame");
        return;
    }
    // Its frame's time runs on: a step takes a few milliseconds, and a sender slow over its frame is not
    // given a fresh start by it.
    if (step.whole) {
        c->parser.GiveMadeLongPart(std::move(*step.whole));
        c->making.reset();
    } else {
        c->parser.MadeReady(step.start, step.ready);
    }
    CountHeld(*c);
    UpdateReading(*c);
}

void ServiceHost::FreeFrameOnItsWay(Connection& c) {
    if (!m_partMaker) {
        return;
    }
    m_partMaker->Drop(std::move(c.making));
    c.making.reset();
    c.makingStep = false;
    m_partMaker->Free(c.parser.EndStream());
}

std::size_t ServiceHost::RoomWanted(const Connection& c) const {
    const std::size_t wanted = c.parser.PartialFrameSize() + (c.held ? c.held->binary.size() : 0) + c.serving;
    return wanted > c.counted ? wanted - c.counted : 0;
}

void ServiceHost::GrantRoom() {
    if (!m_account) {
        return;
    }
    std::vector<RoomLine::Waiter> waiters;
    std::deque<std::uint64_t> still;
    for (const std::uint64_t id : m_waitingRoom) {
        Connection* c = Find(id);
        if (c == nullptr || !c->waitingRoom || c->closing) {
            if (c != nullptr) {
                c->waitingRoom = false;
            }
            continue;
        }
        still.push_back(id);
        waiters.push_back({id, RoomWanted(*c), false});
    }
    m_waitingRoom.swap(still);
    const std::size_t held = m_account->Held();
    const std::size_t free = m_account->Bound() > held ? m_account->Bound() - held : 0;
    // Only when some of them fit is it asked which senders wait with their bytes.
    if (std::any_of(waiters.begin(), waiters.end(), [free](const auto& w) { return w.wanted <= free; })) {
        for (RoomLine::Waiter& w : waiters) {
            w.sending = Find(w.id)->BytesWaiting() > 0;
        }
        for (const RoomLine::Waiter& w : RoomLine::Order(std::move(waiters))) {
            Connection* c = Find(w.id);
            if (c == nullptr) {
                continue;
            }
            if (w.wanted > 0 && !m_account->TryTake(w.wanted)) {
                break; // the first in line waits for more room; those after it wait behind it
            }
            c->counted += w.wanted;
            c->reserved = c->parser.PartialFrameSize();
            c->waitingRoom = false;
            m_waitingRoom.erase(std::find(m_waitingRoom.begin(), m_waitingRoom.end(), w.id));
            // Its frame's time runs again from now: the wait was the service's.
            const auto now = Now();
            c->RestartFrameClock(now);
            c->frameBytes = c->parser.BufferedBytes();
            c->grantedAt = now;
            c->grantedBytes = c->frameBytes;
            CountHeld(*c);
            UpdateReading(*c);
        }
    }
    NoteWaiting();
}

void ServiceHost::JudgeRoom(std::chrono::steady_clock::time_point now) {
    if (!m_account) {
        return;
    }
    const std::size_t held = m_account->Held();
    const std::size_t free = m_account->Bound() > held ? m_account->Bound() - held : 0;
    std::size_t needed = 0;
    for (const std::uint64_t id : std::deque<std::uint64_t>(m_waitingRoom)) {
        Connection* c = Find(id);
        if (c == nullptr || !c->waitingRoom || c->closing) {
            continue;
        }
        // A sender that waits with its bytes waits as long as room takes to free; one with nothing more to send
        // holds a place in the line for nothing.
        const bool sending = c->BytesWaiting() > 0;
        if (!sending && now - c->waitingSince > m_limits.roomWaitLimit) {
            CloseNow(*c, "sends nothing more of a frame that waits for room");
            continue;
        }
        const std::size_t wanted = RoomWanted(*c);
        if (wanted > free && sending) {
            needed = needed == 0 ? wanted - free : std::min(needed, wanted - free);
        }
    }
    if (needed == 0) {
        return;
    }
    std::vector<RoomLine::Arriving> arriving;
    for (const auto& [id, p] : m_connections) {
        const Connection& c = *p;
        const std::size_t declared = c.parser.PartialFrameSize();
        if (c.gone || c.closing || c.busy || c.waitingRoom || c.reserved == 0 || declared == 0) {
            continue;
        }
        const std::size_t arrived = c.parser.BufferedBytes();
        arriving.push_back({id, declared > arrived ? declared - arrived : 0, c.reserved,
                            arrived > c.grantedBytes ? arrived - c.grantedBytes : 0, c.grantedAt});
    }
    for (const std::uint64_t id :
         RoomLine::GiveUp(std::move(arriving), needed, now, m_limits.roomGrace, m_limits.roomHoldLimit)) {
        if (Connection* c = Find(id)) {
            CloseNow(*c, "too slow over a frame while others wait for room");
        }
    }
}

} // namespace wire
