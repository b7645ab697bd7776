#pragma once

#include "common/db/CDataAccess.h"
#include "net/channel/ServiceLink.h"
#include "net/wire/Message.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace channel {

// The data operations as requests to the data service, one at a time on one connection: a query's recordset, a
// statement, a batch, a blob, a whole record, a value. The program's channel waits for its replies on the window
// thread with the window painting; a worker's connection (WorkerChannel) waits on the worker's own thread. Each
// carries a request its own way; what is asked and how a reply or a failure is read is the same for both.
class ServiceRequests : public CDataAccess {
public:
    static constexpr std::chrono::milliseconds kReplyTimeout{40000};
    static constexpr std::size_t kDefaultMaxRequest = 256u << 20;
    static constexpr std::size_t kDefaultMaxReply = 512u << 20;
    // A record refused for the service's load is sent again up to this many times in all, the first wait
    // this long and each next twice the one before (7.5 s of waiting at most).
    static constexpr int kStoreTries = 5;
    static constexpr std::chrono::milliseconds kStoreBackOff{500};
    // A request given up because its work was called off (the program ends).
    static constexpr const char* kCalledOff = "请求已中止";

    std::string QueryValue(std::string strSql) override;
    bool IsRemote() const override { return true; }

    void SetLimits(std::size_t maxRequestBinary, std::size_t maxReplyBinary);

    // The last problem with the service: a failed reply's text, or why no reply came.
    std::string m_strStatus;

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) override;
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& arrStatements) override;
    [[nodiscard]] bool DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) override;
    // Refused, sending nothing of the record, by a service too old to store whole records.
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) override;
    [[nodiscard]] bool DoExecute(std::string strSql) override;

    // Sends the transfer's frames and waits for its reply, or for its failure.
    virtual Outcome Carry(Transfer& transfer, wire::Message& reply) = 0;
    // After a failure that leaves the connection out of step with the service (a time-out, a send that failed, a
    // reply lost): a new connection, so that nothing late is taken for a later request's reply.
    virtual void LetConnectionGo(Outcome outcome) = 0;
    // Lets the time go by before a store refused for the service's load goes again.
    virtual void WaitBeforeRetry(std::chrono::milliseconds wait) = 0;

    // Sends the request and waits for the reply of the next command number.
    Outcome Exchange(const wire::Message& request, std::chrono::milliseconds timeout, wire::Message& reply);
    // The same for a frame already made (a record's, in pieces) of the command.
    Outcome ExchangeFrame(wire::FrameBytes frame, int command, std::chrono::milliseconds timeout, wire::Message& reply);
    // Learns the protocol version of the service once per connection (m_serviceVersion).
    Outcome AskServiceVersion();
    // Sets the status (and with setsError the error text) for a request that got no reply, and lets the connection
    // go where it is out of step.
    void AfterFailure(Outcome outcome, bool setsError);

    std::chrono::milliseconds m_replyTimeout = kReplyTimeout;
    std::size_t m_maxRequest = kDefaultMaxRequest;
    std::size_t m_maxReply = kDefaultMaxReply;
    int m_serviceVersion = 0;    // of the service on this connection; 0 until asked
    std::string m_strUnsendable; // why the last request could not be put into a frame
    std::string m_strRefusal;    // the service's words when it had no room for the connection
    bool m_bExchanging = false;  // a request waits for its reply

private:
    // The reply of a request whose answer "1" means success; the failure text otherwise.
    bool SimpleRequest(int command, const std::string& argument, wire::Bytes binary, wire::Message* reply = nullptr);
    // Sends the record's request once and takes its reply; false, with the error set, when none came.
    bool SendRecord(const RecordRows& rows, wire::Message& answer);
};

} // namespace channel
