#pragma once

#include "common/db/CDataAccess.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/Socket.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace channel {

// A connection of its own to the data service for the reads of a worker (the picture makers'): each read is one
// request sent and waited for on the calling thread, so the window thread, whose channel carries everything else,
// never waits for it. It connects at its first read and again after a failure, so that a late reply can never
// answer a later request. Reading only: every other operation fails. One thread reads at a time.
class ReaderChannel : public CDataAccess {
public:
    // Where the service is, asked at each connect from the reading thread (the program's channel's address).
    using Address = std::function<std::pair<std::string, int>()>;

    ReaderChannel(Address address, std::chrono::milliseconds replyTimeout, std::size_t maxReply);

    bool IsRemote() const override { return true; }
    // The read under way stops waiting for the service within a slice of its waits (kInterruptSlice) and fails;
    // every read after it fails at once.
    void Interrupt() override { m_interrupted.store(true); }

    static constexpr std::chrono::milliseconds kInterruptSlice{20};

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) override;

private:
    // Sends the request and takes its reply; false with m_strError set (and the connection let go) otherwise.
    bool Exchange(const wire::Message& request, wire::Message& reply);
    bool Send(const wire::Bytes& frame, std::chrono::steady_clock::time_point deadline);
    bool Receive(int expected, wire::Message& reply, std::chrono::steady_clock::time_point deadline);
    bool Fail(const char* reason);
    // Waits for the socket in slices, looking at the interrupt between them: false when the deadline passed, or
    // the read was interrupted (m_interrupted), with nothing to read or write.
    bool WaitReady(bool readable, std::chrono::steady_clock::time_point deadline);

    Address m_address;
    std::chrono::milliseconds m_replyTimeout;
    std::size_t m_maxReply = 0;
    net::Socket m_socket;
    std::unique_ptr<wire::FrameParser> m_parser;
    std::atomic<bool> m_interrupted{false};
};

} // namespace channel
