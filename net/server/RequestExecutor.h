#pragma once

#include "net/server/StatementGuard.h"
#include "net/wire/Message.h"

#include <chrono>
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

    // The reply to a request; nothing for a command that is no request (replies and unknown numbers are
    // ignored).
    std::optional<Message> Serve(const Message& request);

    // Serve for the service's workers: one request at a time has the database, and its statements stop
    // once the time limit is over, answered with kStatementTimedOut. Safe from several threads.
    std::optional<Message> ServeInTime(const Message& request);
    void SetStatementTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

private:
    std::string Execute(const std::string& sql);
    std::string ExecuteBatch(const std::string& argument);
    Message OpenRecordset(const std::string& sql);
    std::string QueryValue(const std::string& sql);
    std::string WriteBlob(const std::string& argument, const Bytes& blob);
    Message OfferUpdate(const std::string& clientVersion);

    CAdoDatabase& m_db;
    const StatementGuard& m_guard;
    std::string m_updateFile;
    std::size_t m_maxReplyBinary;
    std::chrono::milliseconds m_timeLimit{std::chrono::seconds(60)};
    std::mutex m_database;
};

} // namespace wire
