#pragma once

#include <chrono>
#include <cstddef>

// What the service's host allows its clients: sizes, times and counts, from the service's settings.
namespace wire {

struct HostLimits {
    std::size_t maxRequestBinary = 80u << 20;
    std::chrono::milliseconds idleLimit = std::chrono::hours(10);
    // A connection that has not sent a whole request this long after it came goes.
    std::chrono::milliseconds firstFrameLimit = std::chrono::seconds(30);
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    // A frame arrives whole within frameLimit plus the time its bytes take at frameRate, counted from its
    // first byte: a peer that trickles bytes goes however often it sends one.
    std::chrono::milliseconds frameLimit = std::chrono::seconds(60);
    std::size_t frameRate = 64u << 10;
    // Bytes a second below which a peer taking a reply is slow.
    std::size_t minRate = 8u << 10;
    // A reply of which the peer takes nothing for this long ends its connection (a client gives up sending
    // after as long).
    std::chrono::milliseconds sendStallLimit = std::chrono::seconds(30);
    // Connections at once (no more than the open-file limit leaves room for) and from one address.
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerAddress = 32;
    // How long a client over the cap of its address has to send the request its refusal answers.
    std::chrono::milliseconds refusalWait = std::chrono::seconds(5);
    // Reply bytes not yet sent, of all connections together (the Admission rules).
    std::size_t maxUnsentBytes = 256u << 20;
    // Everything held for the clients together: frames on their way (by their declared length), whole
    // requests waiting or served, the results being built and the replies not yet taken.
    std::size_t maxHeldBytes = std::size_t{1} << 30;
    // While a sender waits with its bytes for room in the account, a frame holding room that at its pace
    // since it had it would need longer than roomHoldLimit more gives its room up, once it has had roomGrace
    // to show its pace (a record of 146 MiB keeps it at 250 KB a second, a busy service's pace included).
    std::chrono::milliseconds roomGrace = std::chrono::seconds(3);
    std::chrono::milliseconds roomHoldLimit = std::chrono::minutes(10);
    // How long a frame whose sender has nothing more waiting to be read waits for room before its connection
    // closes (a sender that waits with its bytes waits as long as room takes to free).
    std::chrono::milliseconds roomWaitLimit = std::chrono::seconds(30);
    // Workers kept for requests that use the database, and the most there may be (the Admission rules).
    std::size_t workers = 8;
    std::size_t maxWorkers = 32;
    // How long the taking of a reply is watched before its peer counts as slow.
    std::chrono::milliseconds slowWindow = std::chrono::seconds(5);
    std::chrono::milliseconds sweepPeriod = std::chrono::seconds(1);
    // While the service stops: how long the replies to the requests called off have to leave.
    std::chrono::milliseconds stopFlushLimit = std::chrono::seconds(2);
    // How long a worker whose short reply left whole waits on its connection for the next request, to serve
    // it itself (0: never). Anyone waiting for the service, a cancel and the stop end the wait at once.
    std::chrono::milliseconds nextRequestWait{2};
    int backlog = 300;
};

} // namespace wire
