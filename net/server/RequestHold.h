#pragma once

#include "net/server/LogGate.h"
#include "platform/ado/Connection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class CAdoDatabase;

namespace wire {

class RequestControl;
class RequestExecutor;

// What one request holds of the service while its statements run, taken in the order the service's rules
// ask: its pass of the log's gate, the write turn of an Access-kind file (a request that writes), a
// connection, then the connection's deadline, the control's interrupt and the watch of long computing. All of
// it is given back, in the other order, when the hold ends: the turn before the connection, so that the log's
// copy may empty the log under it, and the pass last (or with the connection to the log's copier).
class RequestHold {
public:
    // The request's time runs from now: waiting at the gate and for the write turn counts.
    RequestHold(RequestExecutor& executor, RequestControl& control, bool onlyReads);
    ~RequestHold();
    RequestHold(const RequestHold&) = delete;
    RequestHold& operator=(const RequestHold&) = delete;

    // Takes it all; nullopt when held, else the refusal the request is answered with: empty when it was called
    // off meanwhile (its control says why).
    [[nodiscard]] std::optional<std::string> Take();

    CAdoDatabase& Database() { return *m_db; }
    // The connection of the database (null for a database without one).
    const ado::ConnectionPtr& Connection() const { return m_connection; }

private:
    [[nodiscard]] bool PassGate();
    [[nodiscard]] bool TakeWriteTurn();
    void GiveWriteTurn();
    [[nodiscard]] bool ArmConnection();

    RequestExecutor& m_executor;
    RequestControl& m_control;
    const bool m_onlyReads;
    const std::chrono::steady_clock::time_point m_deadline;
    // Set by the gate when it stops this reader because it holds the log back: then its end is what the log's
    // copy waits for.
    std::atomic<bool> m_stoppedForLog{false};
    std::optional<LogGate::Ticket> m_ticket;
    std::uint64_t m_logBytes = 0;
    bool m_handedOn = false;
    bool m_turn = false;
    CAdoDatabase* m_db = nullptr;
    ado::ConnectionPtr m_connection;
    bool m_watching = false;
};

} // namespace wire
