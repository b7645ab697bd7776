#pragma once

#include "net/channel/ServiceLink.h"
#include "net/channel/ServiceRequests.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace channel {

// A connection of a worker's own to the data service (a long work's, the picture makers'): each request is sent and
// waited for on the calling thread, so the window thread, whose channel carries its own few requests, never sends a
// worker's request nor waits for one. It connects at its first request, again after a failure (so that a late reply
// can never answer a later request) and when the service's address changed, and it finds a connection the service
// closed while it was kept. One thread uses it at a time. It asks for no program update.
class WorkerChannel : public ServiceRequests {
public:
    // Where the service is, asked at each request from the worker's thread (the program's channel's address).
    using Address = std::function<std::pair<std::string, int>()>;
    struct Limits {
        std::chrono::milliseconds replyTimeout = kReplyTimeout;
        std::size_t maxRequest = kDefaultMaxRequest;
        std::size_t maxReply = kDefaultMaxReply;
    };

    WorkerChannel(Address address, Limits limits);

    // The request under way stops waiting for the service within a slice of its waits (ServiceLink::kGoneSlice) and
    // fails; every request after it fails at once.
    void Interrupt() override { m_interrupted.store(true); }

protected:
    Outcome Carry(Transfer& transfer, wire::Message& reply) override;
    void LetConnectionGo(Outcome outcome) override;
    void WaitBeforeRetry(std::chrono::milliseconds wait) override;

private:
    Address m_address;
    std::pair<std::string, int> m_connectedTo;
    ServiceLink m_link;
    std::atomic<bool> m_interrupted{false};
};

// The workers' connections kept between works, at most kKept of them: a long work takes one, and the next finds it
// connected. A connection given back after a failure is connected again at its next request.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
public:
    static constexpr std::size_t kKept = 2;

    WorkerPool(WorkerChannel::Address address, WorkerChannel::Limits limits);

    // A connection for the calling worker, given back to the pool when the last pointer to it goes.
    std::shared_ptr<CDataAccess> Take();

private:
    void GiveBack(std::unique_ptr<WorkerChannel> connection);

    WorkerChannel::Address m_address;
    WorkerChannel::Limits m_limits;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<WorkerChannel>> m_kept;
};

} // namespace channel
