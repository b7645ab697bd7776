#pragma once

#include "net/server/StatementGuard.h"
#include "net/wire/Message.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CAdoDatabase;

// The data service's side of each request: the statement, batch, query, blob store or update request
// run against the service's database and the reply that answers it. Statements pass the guard first.
namespace wire {

class RequestExecutor {
public:
    // updateFile: the newer main program the service offers (it may be missing); maxReplyBinary: the
    // largest binary part a reply may carry.
    RequestExecutor(CAdoDatabase& db, const StatementGuard& guard, std::string updateFile, std::size_t maxReplyBinary);
    // Connections to one database (at least one), each serving one request at a time.
    RequestExecutor(std::vector<CAdoDatabase*> databases, const StatementGuard& guard, std::string updateFile,
                    std::size_t maxReplyBinary);

    // The reply to a request, on the first connection; nothing for a command that is no request (replies
    // and unknown numbers are ignored).
    std::optional<Message> Serve(const Message& request);

    // Serve for the service's workers: each request takes a free connection, and its statements stop once
    // the time limit is over, answered with kStatementTimedOut. On an Access-kind file the requests that
    // only read go beside each other and beside one that writes; those that write go one at a time. Safe
    // from several threads.
    std::optional<Message> ServeInTime(const Message& request);
    void SetStatementTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

private:
    std::optional<Message> Serve(CAdoDatabase& db, const Message& request);
    // A free connection, waiting for one when all serve.
    CAdoDatabase& Take();
    void GiveBack(CAdoDatabase& db);

    std::string Execute(CAdoDatabase& db, const std::string& sql);
    std::string ExecuteBatch(CAdoDatabase& db, const std::string& argument);
    Message OpenRecordset(CAdoDatabase& db, const std::string& sql);
    std::string QueryValue(CAdoDatabase& db, const std::string& sql);
    std::string WriteBlob(CAdoDatabase& db, const std::string& argument, const Bytes& blob);
    Message OfferUpdate(const std::string& clientVersion);

    std::vector<CAdoDatabase*> m_databases;
    const StatementGuard& m_guard;
    std::string m_updateFile;
    std::size_t m_maxReplyBinary;
    std::chrono::milliseconds m_timeLimit{std::chrono::seconds(60)};
    std::mutex m_freeLock;
    std::condition_variable m_freed;
    std::vector<CAdoDatabase*> m_free;
    // The one writer of an Access-kind file.
    std::mutex m_writing;
};

} // namespace wire
