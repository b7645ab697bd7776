#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// Who the data service lets in, who is served next and who goes, by address: the rules alone, without
// sockets or frames. Every count an answer needs (connections, requests being served and reply bytes not
// yet sent, of each address and in all) is kept as it changes, so a decision costs the same however many
// clients there are.
//
// Places: an address holds at most maxConnectionsPerAddress connections. At the cap in all, a newcomer
// takes the place of the connection idle longest of the address holding the most connections, whatever
// that connection does.
//
// Workers: requests that use the database run on the workers. Of the addresses waiting for one, the one
// with the fewest requests running goes first, so that no address holds more than the others while they
// wait; an address with none running is given a worker beyond those kept when all are busy, past maxWorkers
// too (up to one for each connection there may be), so that no number of long statements from other
// addresses keeps a new client waiting. A request
// that has run long gives its kept worker back to the short ones and runs on one beyond them: long ones
// take at most half of the workers past those kept (the other half stays for addresses with none running),
// and one address at most half of that room; its long ones past it keep holding kept workers. Requests
// that touch no database go on the light lane and wait for nothing but the cap on unsent replies.
//
// Unsent replies: past maxUnsentBytes only a client of a quiet address (nothing being served, nothing
// unsent, and none of its clients closed lately for leaving replies untaken) is served, up to twice the
// cap. Of the clients that wait, those of quiet addresses go first, then those of the addresses with the
// fewest requests running, and of each address in the order they came.
namespace wire {

enum class Lane { Database, Light };

struct AdmissionLimits {
    std::size_t workers = 8;
    std::size_t maxWorkers = 32;
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerAddress = 32;
    std::size_t maxUnsentBytes = 256u << 20;
    // How long an address whose client was closed for leaving its replies untaken does not count as quiet.
    std::chrono::milliseconds slowAddressMemory = std::chrono::seconds(60);
};

class Admission {
public:
    using Id = std::uint64_t;
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit Admission(AdmissionLimits limits);

    const AdmissionLimits& Limits() const { return m_limits; }

    // ---- Places.
    struct Arrival {
        bool overAddressCap = false;
        // At the cap in all: the connection that gives its place up.
        std::optional<Id> evict;
    };
    // What a new connection from the address meets (nothing changes).
    Arrival Arrive(const std::string& address) const;
    void Add(Id id, const std::string& address, TimePoint now);
    // The connection has gone; a request it had waiting is dropped.
    void Remove(Id id);
    // Bytes came from it or its request was answered: it is the one idle shortest of its address.
    void Touch(Id id, TimePoint now);
    std::size_t Connections() const { return m_connections.size(); }
    std::size_t ConnectionsFrom(const std::string& address) const;

    // ---- Requests.
    struct Start {
        Id id = 0;
        Lane lane = Lane::Database;
        // How many reply bytes, with those unsent, the service may hold while it serves this request: the
        // cap, or twice it for a client of a quiet address.
        std::size_t replyAllowance = 0;
    };
    // The connection has a whole request for the lane: it waits for its turn, which Next gives.
    void Want(Id id, Lane lane);
    // The next waiting request that may start now (counted as running from now); nothing when none may.
    std::optional<Start> Next();
    // The connection's request on the workers has run long: it leaves its kept worker to the short requests
    // when there is room for it among the long ones (the room of its address and of all).
    void Lengthen(Id id);
    // The connection's request has been served.
    void Done(Id id);
    // The connection's waiting request is dropped (it closes, the service stops).
    void Withdraw(Id id);
    bool Waiting(Id id) const;
    bool AnyWaiting() const { return !m_waiters[0].empty() || !m_waiters[1].empty(); }
    std::size_t Running() const { return m_running; }
    std::size_t RunningFrom(const std::string& address) const;
    // Long requests that hold no kept worker.
    std::size_t RunningLong() const { return m_long; }

    // ---- Unsent replies.
    // The connection's reply bytes not yet taken by its peer, as they change.
    void SetUnsent(Id id, std::size_t bytes);
    std::size_t Unsent() const { return m_unsent; }
    std::size_t UnsentFrom(const std::string& address) const;
    // Its client was closed for leaving its replies untaken: the address is not quiet for a while.
    void MarkSlow(const std::string& address, TimePoint now);
    // Lets marks older than their memory go.
    void Expire(TimePoint now);
    bool IsQuiet(const std::string& address) const;

    // ---- Who is cut.
    struct Sending {
        Id id = 0;
        std::size_t unsent = 0;
        bool slow = false;    // took less than the slow rate over its last watched stretch
        TimePoint progress{}; // when it last took a byte
    };
    // While the unsent replies are over the cap: of the slow readers holding more than their share of
    // it, the one that has taken nothing for longest goes first, until the rest fit or none is left.
    std::vector<Id> SlowReadersToCut(std::vector<Sending> sending) const;

private:
    // Waiting order of the addresses on one lane: quiet ones first, then by requests running, then by
    // when the first of their waiting requests came.
    using WaitKey = std::tuple<bool, std::size_t, std::uint64_t, std::string>;
    // Who gives a place up: the address with the most connections, then the one whose connection has been
    // idle longest (the time it has been idle since, negated, so that the larger key goes first).
    using PlaceKey = std::tuple<std::size_t, std::int64_t, std::string>;

    struct Connection;
    struct Address {
        std::string name;
        std::list<Id> byIdle; // its connections, idle longest first
        std::size_t running = 0;
        std::size_t runningLight = 0;
        std::size_t runningLong = 0; // of running: those past the kept workers
        std::size_t unsent = 0;
        std::optional<TimePoint> slowSince;
        std::list<std::pair<Id, std::uint64_t>> waiting[2]; // per lane: connection and its turn number
        std::optional<WaitKey> waitKey[2];
        std::optional<PlaceKey> placeKey;
    };
    struct Connection {
        std::string address;
        std::list<Id>::iterator idle;
        TimePoint lastActive;
        std::optional<Lane> running;
        std::optional<Lane> waiting;
        bool runningLong = false;
        std::list<std::pair<Id, std::uint64_t>>::iterator waitAt;
        std::size_t unsent = 0;
    };

    static std::size_t LaneIndex(Lane lane) { return lane == Lane::Light ? 1 : 0; }
    // Workers past the kept ones that long requests may hold, in all and of one address.
    std::size_t LongRoom() const { return (m_limits.maxWorkers - m_limits.workers) / 2; }
    std::size_t LongRoomOfAddress() const { return std::max<std::size_t>(LongRoom() / 2, 1); }
    bool Quiet(const Address& a) const;
    bool MayStart(const Address& a, Lane lane) const;
    Start Begin(Id id, Connection& c, Address& a, Lane lane);
    // Puts the address's keys in step with its counts.
    void Rekey(Address& a);
    Address* Find(const std::string& address);
    const Address* Find(const std::string& address) const;

    AdmissionLimits m_limits;
    std::unordered_map<Id, Connection> m_connections;
    std::unordered_map<std::string, Address> m_addresses;
    std::set<WaitKey> m_waiters[2];
    std::set<PlaceKey, std::greater<>> m_places; // most connections first (idle longest first among equals)
    std::size_t m_running = 0;
    // Requests on the workers whose connection has gone: the worker stays busy until they are done (true
    // for a long one).
    std::unordered_map<Id, bool> m_orphans;
    std::size_t m_long = 0; // requests past the kept workers, the orphans among them too
    std::size_t m_unsent = 0;
    std::uint64_t m_turns = 0;
};

} // namespace wire
