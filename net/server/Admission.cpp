/*
 * Decides who gets a connection, whose request starts next and whose slow reply is cut, counting
 * by client address so that one address cannot crowd out the others. A request goes through Want,
 * Next and Done, with Lengthen in between when it runs long. The counters sit in the connection
 * and its address, with totals beside them, and must change together. Rekey then brings the
 * ordered sets m_waiters and m_places up to date, from which Next and Arrive read the first entry.
 * The code takes no lock, so its caller must keep the calls from overlapping.
 */
#include "net/server/Admission.h"

#include <algorithm>

namespace wire {

Admission::Admission(AdmissionLimits limits) : m_limits(limits) {
    // The workers are raised first because the next line builds on them: limits of 0 and 0 become
    // 1 and 1.
    m_limits.workers = std::max<std::size_t>(m_limits.workers, 1);
    m_limits.maxWorkers = std::max(m_limits.maxWorkers, m_limits.workers);
    m_limits.maxConnections = std::max<std::size_t>(m_limits.maxConnections, 1);
}

Admission::Address* Admission::Find(const std::string& address) {
    const auto it = m_addresses.find(address);
    return it == m_addresses.end() ? nullptr : &it->second;
}

const Admission::Address* Admission::Find(const std::string& address) const {
    const auto it = m_addresses.find(address);
    return it == m_addresses.end() ? nullptr : &it->second;
}

// ---- Places.

Admission::Arrival Admission::Arrive(const std::string& address) const {
    // Only gives an answer and changes nothing: the caller does the evicting, through Remove, and
    // the adding. The address's own cap comes first, so a newcomer over it never costs another
    // connection its place.
    Arrival arrival;
    if (ConnectionsFrom(address) >= m_limits.maxConnectionsPerAddress) {
        arrival.overAddressCap = true;
        return arrival;
    }
    if (m_connections.size() >= m_limits.maxConnections && !m_places.empty()) {
        const Address& most = m_addresses.at(std::get<2>(*m_places.begin()));
        // The front of byIdle is the address's connection that has been inactive longest.
        arrival.evict = most.byIdle.front();
    }
    return arrival;
}

void Admission::Add(Id id, const std::string& address, TimePoint now) {
    Address& a = m_addresses[address];
    a.name = address;
    Connection c;
    c.address = address;
    c.lastActive = now;
    // The iterator is kept so that Touch and Remove find the place in the list without a search.
    c.idle = a.byIdle.insert(a.byIdle.end(), id);
    m_connections.emplace(id, std::move(c));
    // Must come after the emplace: Rekey looks the first of byIdle up in m_connections, and at()
    // would throw for an id not there yet.
    Rekey(a);
}

void Admission::Remove(Id id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    if (c.waiting) {
        a.waiting[LaneIndex(*c.waiting)].erase(c.waitAt);
    }
    if (c.running) {
        // Its request still runs on a worker: the worker is busy until it is done, but no longer the address's.
        --(*c.running == Lane::Light ? a.runningLight : a.running);
        if (*c.running == Lane::Database) {
            --m_running;
            if (c.runningLong) {
                --a.runningLong;
            }
            // m_long is left as it is: the orphan remembers whether it was long, and Done takes it
            // off then.
            m_orphans.emplace(id, c.runningLong);
        }
    }
    a.unsent -= c.unsent;
    m_unsent -= c.unsent;
    a.byIdle.erase(c.idle);
    m_connections.erase(it);
    // Takes the address's keys out of the ordered sets before the address itself may go; a key
    // left behind would name an address that no longer exists.
    Rekey(a);
    // An address marked slow is remembered without connections until Expire forgets it.
    if (a.byIdle.empty() && !a.slowSince) {
        m_addresses.erase(a.name);
    }
}

void Admission::Touch(Id id, TimePoint now) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) {
        return;
    }
    Connection& c = it->second;
    c.lastActive = now;
    Address& a = m_addresses.at(c.address);
    const bool wasFirst = a.byIdle.front() == id;
    // splice moves the list node itself, so c.idle stays valid.
    a.byIdle.splice(a.byIdle.end(), a.byIdle, c.idle);
    // The place key depends on the first connection and the count alone, so moving another one
    // changes nothing there.
    if (wasFirst) {
        Rekey(a);
    }
}

std::size_t Admission::ConnectionsFrom(const std::string& address) const {
    const Address* a = Find(address);
    return a == nullptr ? 0 : a->byIdle.size();
}

// ---- Requests.

bool Admission::Quiet(const Address& a) const {
    // Quiet addresses are served earlier in the waiting order and get twice the room for unsent
    // replies.
    return a.running == 0 && a.runningLight == 0 && a.unsent == 0 && !a.slowSince;
}

bool Admission::IsQuiet(const std::string& address) const {
    const Address* a = Find(address);
    return a == nullptr || Quiet(*a);
}

bool Admission::MayStart(const Address& a, Lane lane) const {
    const bool quiet = Quiet(a);
    // With a limit of 100 bytes and 150 unsent in all, a quiet address may still start a request
    // and another may not; above 200 none may.
    if (m_unsent > (quiet ? 2 * m_limits.maxUnsentBytes : m_limits.maxUnsentBytes)) {
        return false;
    }
    if (lane == Lane::Light) {
        return true;
    }
    // Busy workers that serve no one any more (their client went) still count until they are done. The
    // long requests past the kept workers leave those to the others.
    const std::size_t busy = m_running + m_orphans.size();
    if (a.running == 0) {
        // An address with nothing running is never kept waiting by the others' long statements: it has a
        // worker of its own, up to one for each connection there may be.
        return busy < std::max(m_limits.maxConnections, m_limits.maxWorkers);
    }
    if (busy >= m_limits.maxWorkers) {
        return false;
    }
    // Each long request is also counted in busy, so this cannot fall below zero. With 4 kept
    // workers and 6 busy, 3 of them long, 3 count against the 4 and one more may start.
    return busy - m_long < m_limits.workers;
}

Admission::Start Admission::Begin(Id id, Connection& c, Address& a, Lane lane) {
    // The allowance is worked out before the request is counted; afterwards the address would no
    // longer be quiet.
    Start start{id, lane, (Quiet(a) ? 2 : 1) * m_limits.maxUnsentBytes};
    c.running = lane;
    if (lane == Lane::Light) {
        ++a.runningLight;
    } else {
        ++a.running;
        ++m_running;
    }
    return start;
}

void Admission::Want(Id id, Lane lane) {
    const auto it = m_connections.find(id);
    // A connection has one request at a time, waiting or running; a further Want is dropped
    // without a word.
    if (it == m_connections.end() || it->second.running || it->second.waiting) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    std::list<std::pair<Id, std::uint64_t>>& queue = a.waiting[LaneIndex(lane)];
    c.waiting = lane;
    c.waitAt = queue.insert(queue.end(), {id, ++m_turns});
    Rekey(a);
}

// Starts at most one request per call, so a caller fills the free workers by calling until nothing
// comes back. The light lane goes first, and a lane that is held up does not stop the other.
std::optional<Admission::Start> Admission::Next() {
    // The first address in the waiting order decides for all: if it may not start, neither may any after it
    // (those after it are not quieter and have no fewer requests running).
    for (const Lane lane : {Lane::Light, Lane::Database}) {
        const std::size_t index = LaneIndex(lane);
        if (m_waiters[index].empty()) {
            continue;
        }
        Address& a = m_addresses.at(std::get<3>(*m_waiters[index].begin()));
        if (!MayStart(a, lane)) {
            continue;
        }
        const Id id = a.waiting[index].front().first;
        a.waiting[index].pop_front();
        Connection& c = m_connections.at(id);
        // The queue entry is gone, so waitAt no longer points anywhere; clearing waiting keeps
        // Remove and Withdraw from using it.
        c.waiting.reset();
        const Start start = Begin(id, c, a, lane);
        Rekey(a);
        return start;
    }
    return std::nullopt;
}

// Marks a running database request as long, so that it no longer counts against the kept workers.
// Without room among the long ones it stays as it was and may be tried again later. No Rekey is
// needed, as no key holds the long counts.
void Admission::Lengthen(Id id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || it->second.running != Lane::Database || it->second.runningLong) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    if (m_long >= LongRoom() || a.runningLong >= LongRoomOfAddress()) {
        return;
    }
    c.runningLong = true;
    ++a.runningLong;
    ++m_long;
}

void Admission::Done(Id id) {
    // The orphans are looked up first: their connection is gone and the address's counts were
    // settled in Remove. An id must therefore not be used again while its old request still runs.
    if (const auto orphan = m_orphans.find(id); orphan != m_orphans.end()) {
        if (orphan->second) {
            --m_long;
        }
        m_orphans.erase(orphan);
        return;
    }
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || !it->second.running) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    if (*c.running == Lane::Light) {
        --a.runningLight;
    } else {
        --a.running;
        --m_running;
        if (c.runningLong) {
            --a.runningLong;
            --m_long;
        }
    }
    c.running.reset();
    c.runningLong = false;
    Rekey(a);
}

void Admission::Withdraw(Id id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || !it->second.waiting) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    a.waiting[LaneIndex(*c.waiting)].erase(c.waitAt);
    c.waiting.reset();
    Rekey(a);
}

bool Admission::Waiting(Id id) const {
    const auto it = m_connections.find(id);
    return it != m_connections.end() && it->second.waiting.has_value();
}

std::size_t Admission::RunningFrom(const std::string& address) const {
    const Address* a = Find(address);
    return a == nullptr ? 0 : a->running;
}

// ---- Unsent replies.

void Admission::SetUnsent(Id id, std::size_t bytes) {
    // The bytes are the connection's new total, not an addition: an address at 500 with 200 from
    // this connection goes to 350 when it reports 50.
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || it->second.unsent == bytes) {
        return;
    }
    Connection& c = it->second;
    Address& a = m_addresses.at(c.address);
    const bool wasNone = a.unsent == 0;
    a.unsent = a.unsent - c.unsent + bytes;
    m_unsent = m_unsent - c.unsent + bytes;
    c.unsent = bytes;
    // The order looks at whether anything is unsent, not at how much, so Rekey is spared unless
    // the sum reaches or leaves zero.
    if (wasNone != (a.unsent == 0)) {
        Rekey(a);
    }
}

std::size_t Admission::UnsentFrom(const std::string& address) const {
    const Address* a = Find(address);
    return a == nullptr ? 0 : a->unsent;
}

void Admission::MarkSlow(const std::string& address, TimePoint now) {
    // Makes an entry even for an address without connections, so the mark outlives a client that
    // hangs up. Marking again restarts the time.
    Address& a = m_addresses[address];
    a.name = address;
    a.slowSince = now;
    Rekey(a);
}

void Admission::Expire(TimePoint now) {
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        Address& a = it->second;
        if (a.slowSince && now - *a.slowSince >= m_limits.slowAddressMemory) {
            a.slowSince.reset();
            Rekey(a);
        }
        // An entry with neither connections nor mark is dropped here; erase gives the next one, so
        // the loop goes on.
        it = a.byIdle.empty() && !a.slowSince ? m_addresses.erase(it) : std::next(it);
    }
}

// Works out the address's keys afresh and replaces those that changed. The key under which it was
// entered is kept in the address, because a set entry can be found only by its old value.
void Admission::Rekey(Address& a) {
    const bool quiet = Quiet(a);
    for (std::size_t index = 0; index < 2; ++index) {
        std::optional<WaitKey> key;
        if (!a.waiting[index].empty()) {
            // False sorts before true, so a quiet address with turn 9 goes ahead of a busy one
            // with turn 3. Among equals the fewer running requests count, in the lane of index 0,
            // and then the earlier turn. The name is what Next finds the address by.
            key = WaitKey{!quiet, index == 0 ? a.running : 0, a.waiting[index].front().second, a.name};
        }
        if (key != a.waitKey[index]) {
            if (a.waitKey[index]) {
                m_waiters[index].erase(*a.waitKey[index]);
            }
            if (key) {
                m_waiters[index].insert(*key);
            }
            a.waitKey[index] = key;
        }
    }
    std::optional<PlaceKey> place;
    if (!a.byIdle.empty()) {
        const TimePoint since = m_connections.at(a.byIdle.front()).lastActive;
        // The time is negated so that it sorts in the same direction as the count: an older time
        // gives a larger number.
        place = PlaceKey{a.byIdle.size(), -since.time_since_epoch().count(), a.name};
    }
    if (place != a.placeKey) {
        if (a.placeKey) {
            m_places.erase(*a.placeKey);
        }
        if (place) {
            m_places.insert(*place);
        }
        a.placeKey = place;
    }
}

// ---- Who is cut.

std::vector<Admission::Id> Admission::SlowReadersToCut(std::vector<Sending> sending) const {
    // Only names the connections to cut; the counters here change when the caller removes them.
    std::vector<Id> cut;
    std::size_t total = 0;
    std::size_t holders = 0;
    for (const Sending& s : sending) {
        total += s.unsent;
        holders += s.unsent > 0 ? 1 : 0;
    }
    // Those that have taken nothing for longest first; of those alike, the one that came first.
    std::sort(sending.begin(), sending.end(), [](const Sending& a, const Sending& b) {
        return a.progress != b.progress ? a.progress < b.progress : a.id < b.id;
    });
    for (const Sending& s : sending) {
        if (total <= m_limits.maxUnsentBytes) {
            break;
        }
        // The share is worked out anew after each cut. With a limit of 100 and 80, 30 and 10
        // unsent, it is 33: the 80 is cut if slow, which leaves 40 and ends the loop. The 30 would
        // stay even if slow, so the total can remain above the limit.
        const std::size_t share = m_limits.maxUnsentBytes / std::max<std::size_t>(holders, 1);
        if (s.slow && s.unsent > share) {
            cut.push_back(s.id);
            total -= s.unsent;
            --holders;
        }
    }
    return cut;
}

} // namespace wire
