#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/Collations.h"
#include "platform/ado/sqlite/FileHolder.h"
#include "platform/ado/sqlite/InternalScope.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

namespace ado::sqlite {

namespace {

constexpr int kOpenBusyTimeoutMs = 300;
// What a write-ahead log keeps of its file once it has gone into the database: while readers keep it
// from starting over it grows past this, and when it starts over it is cut back to it.
constexpr long long kLogKeptBytes = 16LL << 20;

} // namespace

SqliteBackend::SqliteBackend(sqlite3* db) : m_db(db) {}

std::unique_ptr<SqliteBackend> SqliteBackend::Open(const std::string& path, bool exclusive, bool withinProcess,
                                                   bool readersBeside) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        Raise(kErrFail, "找不到文件 '" + path + "'。");
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
    }
    sqlite3* raw = nullptr;
    // A connection is used by one thread at a time (Ado.h): SQLite need not lock it on every call. The
    // connections of a process that shares the file among them go through the "unix-excl" file system
    // of SQLite: the process takes the file's lock alone, so every other program (a second service, a
    // desktop program, the sqlite3 shell) is refused while any of them is open, and they coordinate among
    // themselves in memory (the WAL index is kept on the heap, not in a -shm file beside the database).
    const bool processLock = withinProcess || readersBeside;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   processLock ? "unix-excl" : nullptr);
    std::unique_ptr<SqliteBackend> backend(new SqliteBackend(raw));
    if (rc != SQLITE_OK) {
        backend->m_db.RaiseLast(rc);
    }
    sqlite3* db = backend->m_db.Handle();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A file held exclusively elsewhere is refused after a short wait, as Access refuses it; later
    // statements wait a little longer for other writers.
    sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
    if (RegisterJetFunctions(db) != SQLITE_OK) {
        backend->m_db.RaiseLast(SQLITE_ERROR);
    }
    const bool holdsAlone = exclusive && !processLock;
    try {
        if (holdsAlone) {
            backend->m_db.Exec("PRAGMA locking_mode=EXCLUSIVE");
            backend->m_db.Exec("BEGIN EXCLUSIVE");
            backend->m_db.Exec("COMMIT");
            // A service that shared the file and ended without closing it left it in WAL mode: the file
            // alone is whole again once it is back in the rollback journal.
            backend->m_db.Exec("PRAGMA journal_mode=DELETE");
        } else if (withinProcess) {
            // In WAL mode readers go beside the one writer, and each open connection keeps a shared lock on
            // the file: an exclusive opener elsewhere is refused while any of them is open.
            const std::vector<std::vector<std::string>> mode = backend->m_db.Rows("PRAGMA journal_mode=WAL");
            if (mode.empty() || mode[0].empty() || !sql::EqualsNoCase(mode[0][0], "wal")) {
                const std::string holder = FileHolder(path);
                Raise(kErrFail, holder.empty() ? std::string("文件已在使用中。") : "文件已在使用中。使用者：" + holder);
            }
            backend->m_db.Exec("PRAGMA journal_size_limit=" + std::to_string(kLogKeptBytes));
            // The log goes into the file when the process copies it (CopyLog, EmptyLog, the last close), never
            // inside a commit: there the writer's client would wait for the copy of all that the log holds.
            sqlite3_wal_autocheckpoint(db, 0);
        } else if (readersBeside) {
            // The process takes the file's lock alone at its first statement (refused while another program
            // holds the file) and keeps it until its last connection closes. Among its own connections the
            // locks are taken and given back statement by statement, no exclusive locking mode: a reader of
            // another thread reads between the writes, and a commit waits for the read under way.
            backend->m_db.Exec("PRAGMA journal_mode=DELETE");
        }
        backend->m_db.Rows("SELECT count(*) FROM sqlite_master");
        sqlite3_busy_timeout(db, holdsAlone ? 0 : kBusyTimeoutMs);
    } catch (const Error&) {
        const int code = sqlite3_errcode(db) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            const std::string holder = FileHolder(path);
            Raise(kErrFail, holder.empty() ? std::string("文件已在使用中。") : "文件已在使用中。使用者：" + holder);
        }
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            Raise(kErrFail, "不可识别的数据库格式 '" + path + "'。");
        }
        throw;
    }
    backend->m_withinProcess = withinProcess;
    backend->WatchTableUse();
    return backend;
}

SqliteBackend::~SqliteBackend() {
    if (!m_withinProcess) {
        return;
    }
    // The last connection of the process to close takes the file back to the rollback journal, so that the
    // file alone holds every change (a copy of it is whole); while others are open this fails at once. The
    // service keeps its log short beside any readers, so the copy is a matter of seconds at most.
    m_cache.clear();
    const InternalScope internal(*this);
    sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
    sqlite3_busy_timeout(m_db.Handle(), 0);
    try {
        m_db.Exec("PRAGMA journal_mode=DELETE");
    } catch (const Error&) {
        // another connection of the process still has it
    }
}

namespace {

// Steps of a statement between two looks at the clock: a look costs far less than the steps.
constexpr int kStepsPerDeadlineCheck = 4096;

} // namespace

void SqliteBackend::DeadlineChanged() {
    if (m_deadline) {
        sqlite3_progress_handler(m_db.Handle(), kStepsPerDeadlineCheck, &SqliteBackend::CheckDeadline, this);
    } else {
        sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
    }
}

void SqliteBackend::ResultLimitChanged() {
    // No value longer than the limit is ever made, whatever a statement asks for.
    constexpr std::size_t kMostSqliteAllows = 1000000000;
    const std::size_t limit = m_valueLimit == 0 ? kMostSqliteAllows : std::min(m_valueLimit, kMostSqliteAllows);
    sqlite3_limit(m_db.Handle(), SQLITE_LIMIT_LENGTH, static_cast<int>(limit));
}

void SqliteBackend::LimitHeap(std::size_t bytes) {
    sqlite3_hard_heap_limit64(static_cast<sqlite3_int64>(bytes));
}

void SqliteBackend::InterruptNow() {
    sqlite3_interrupt(m_db.Handle());
}

int SqliteBackend::CheckDeadline(void* self) {
    auto* backend = static_cast<SqliteBackend*>(self);
    if (backend->m_interrupted) {
        return 1;
    }
    if (backend->m_deadline && std::chrono::steady_clock::now() >= *backend->m_deadline) {
        backend->m_stoppedByDeadline = true;
        return 1;
    }
    if (backend->m_progressWatch) {
        backend->m_progressWatch();
    }
    return 0;
}

void SqliteBackend::CreateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Raise(kErrFail, "数据库 '" + path + "' 已存在或无法创建。");
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        db.RaiseLast(rc);
    }
    // An empty SQLite file is a database only once its header page is written.
    db.Exec("PRAGMA user_version=0");
    db.Exec("VACUUM");
}

void SqliteBackend::Begin() {
    m_db.Exec("BEGIN");
}

void SqliteBackend::Commit() {
    m_db.Exec("COMMIT");
}

void SqliteBackend::Rollback() {
    m_db.Exec("ROLLBACK");
}

} // namespace ado::sqlite
