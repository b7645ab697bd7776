#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/sqlite/InternalScope.h"

#include <sys/stat.h>
#include <cstdint>
#include <string>

// The write-ahead log of a file the process shares among its connections: copied into the file, measured
// and emptied.

namespace ado::sqlite {

void SqliteBackend::CopyLog() {
    if (!m_withinProcess) {
        return;
    }
    const InternalScope internal(*this);
    int logFrames = 0;
    int copied = 0;
    // A passive copy takes what no reader holds back and never waits; what it leaves stays in the log for the
    // next copy or EmptyLog, so its answer (SQLITE_BUSY among them) changes nothing here.
    (void)sqlite3_wal_checkpoint_v2(m_db.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
}

std::uint64_t SqliteBackend::LogBytes() const {
    const char* file = sqlite3_db_filename(m_db.Handle(), "main");
    struct stat log {};
    if (file == nullptr || *file == 0 || ::stat((std::string(file) + "-wal").c_str(), &log) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(log.st_size);
}

void SqliteBackend::EmptyLog() {
    if (!m_withinProcess) {
        return;
    }
    const InternalScope internal(*this);
    sqlite3* db = m_db.Handle();
    sqlite3_busy_timeout(db, 0);
    int logFrames = 0;
    int copied = 0;
    // SQLITE_BUSY when another connection came meanwhile: what it did not need is copied all the same.
    (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

} // namespace ado::sqlite
