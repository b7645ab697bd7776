#include "net/server/RequestHold.h"

#include "common/db/CAdoDatabase.h"
#include "net/server/RequestControl.h"
#include "net/server/RequestExecutor.h"

#include <algorithm>

namespace wire {

RequestHold::RequestHold(RequestExecutor& executor, RequestControl& control, bool onlyReads)
    : m_executor(executor), m_control(control), m_onlyReads(onlyReads),
      m_deadline(std::chrono::steady_clock::now() + executor.m_timeLimit) {}

std::optional<std::string> RequestHold::Take() {
    if (!PassGate()) {
        return std::string();
    }
    if (!TakeWriteTurn()) {
        return m_control.Cancelled() ? std::string() : std::string(kDatabaseBusy);
    }
    std::string unavailable;
    m_db = m_executor.Take(m_control, unavailable);
    if (m_db == nullptr) {
        return m_control.Cancelled() ? std::string() : unavailable;
    }
    m_connection = m_db->m_pConnection;
    if (!ArmConnection()) {
        return std::string();
    }
    return std::nullopt;
}

bool RequestHold::PassGate() {
    // A reader that holds the log back past its bound while others wait to write is stopped by the gate; it
    // still empties the log when it is the last to end.
    LogGate::StopReader stopReader;
    if (m_onlyReads) {
        stopReader = [this] {
            m_stoppedForLog = true;
            m_control.Cancel(kReadStopped);
        };
    }
    m_ticket = m_executor.m_logGate->Enter([this] { return m_control.Cancelled(); }, std::move(stopReader));
    return m_ticket.has_value();
}

bool RequestHold::TakeWriteTurn() {
    // SQLite lets one connection write at a time; the others would fail after a short wait instead of
    // waiting for their turn. The turn is taken before a connection, so a waiting writer holds none. Its
    // wait begins past the gate: a writer held there while the log was emptied has had no turn to wait for.
    if (m_onlyReads || !m_executor.OnSqlite()) {
        return true;
    }
    m_turn = m_executor.TakeWriteTurn(std::min(m_deadline, std::chrono::steady_clock::now() + m_executor.m_writeWait),
                                      m_control);
    return m_turn;
}

void RequestHold::GiveWriteTurn() {
    if (m_turn) {
        m_turn = false;
        m_executor.GiveWriteTurn();
    }
}

bool RequestHold::ArmConnection() {
    if (!m_connection) {
        return true;
    }
    m_connection->SetDeadline(m_deadline);
    if (!m_control.SetInterrupt([connection = m_connection] { connection->Interrupt(); })) {
        m_connection->SetDeadline(std::nullopt);
        return false;
    }
    // A statement that computes long steps its own thread down as it goes; not the one writer, whom every
    // other writer waits for.
    if (!m_turn) {
        m_connection->SetProgressWatch([this] { m_control.WhileComputing(); });
        m_watching = true;
    }
    return true;
}

RequestHold::~RequestHold() {
    if (m_connection) {
        m_connection->SetDeadline(std::nullopt);
    }
    if (m_watching) {
        m_connection->SetProgressWatch(nullptr);
    }
    // Its work is done: the turn goes first, so that the copy of the log may empty it under the turn.
    GiveWriteTurn();
    if (m_db != nullptr) {
        // One called off (the service stops, or its client has gone) leaves the log to the next: a stop never
        // begins a copy. A reader stopped for the log is what the copy waited for.
        m_handedOn = m_executor.GiveBack(*m_db, !m_control.Cancelled() || m_stoppedForLog, *m_ticket, m_logBytes);
    }
    // Its pass of the gate goes back now, or with its connection to the log's copier; nothing stops it once
    // it has returned.
    if (m_ticket) {
        m_executor.m_logGate->Finished(*m_ticket);
        if (!m_handedOn) {
            m_executor.m_logGate->Leave(*m_ticket, m_logBytes);
        }
    }
}

} // namespace wire
