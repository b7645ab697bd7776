#include "net/server/RequestExecutor.h"

#include "common/db/BlobWrite.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/file/CFuncFile.h"
#include "common/system/CFuncSystem.h"
#include "net/server/RecordRequestHandler.h"
#include "net/server/ShortReply.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/sys/files/FileBytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

namespace wire {
namespace {

constexpr const char* kSuccess = "1";
constexpr const char* kNoUpdate = "0";
constexpr const char* kReplyTooLarge = "错误原因:查询结果超过允许的长度";
constexpr const char* kImageFailed = "错误原因:查询结果无法保存";
constexpr const char* kDatabaseUnavailable = "错误原因:连接数据库失败！";
// How often a request waiting for a connection or for the write turn looks whether it was called off.
constexpr std::chrono::milliseconds kCancelCheck{50};

using ado::sql::Token;

// The table T of "select * from T where 1=0", the only row query a blob store may name; "" otherwise.
std::string EmptyRowTable(const std::string& query) {
    ado::sql::Tokens s = ado::sql::Significant(ado::sql::Lex(query));
    if (!s.empty() && s.back().IsSymbol(";")) {
        s.pop_back();
    }
    if (s.size() != 8 || !s[0].IsWord("SELECT") || !s[1].IsSymbol("*") || !s[2].IsWord("FROM") ||
        !(s[3].Is(Token::Kind::Word) || s[3].Is(Token::Kind::Quoted)) || !s[4].IsWord("WHERE") || s[5].text != "1" ||
        !s[6].IsSymbol("=") || s[7].text != "0") {
        return {};
    }
    return s[3].Name();
}

// True for "delete from T ..." of the same table.
bool DeletesFrom(const std::string& statement, const std::string& table) {
    const ado::sql::Tokens s = ado::sql::Significant(ado::sql::Lex(statement));
    return s.size() >= 3 && s[0].IsWord("DELETE") && s[1].IsWord("FROM") &&
           (s[2].Is(Token::Kind::Word) || s[2].Is(Token::Kind::Quoted)) && ado::sql::EqualsNoCase(s[2].Name(), table);
}

// A request whose one statement is a query: it never writes, so it need not wait for the writer.
bool OnlyReads(const Message& request) {
    if (request.command != kOpenRecordset && request.command != kQueryValue) {
        return false;
    }
    const ado::sql::Tokens s = ado::sql::Significant(ado::sql::Lex(request.argument));
    return !s.empty() && s[0].IsWord("SELECT");
}

Message Reply(int request, std::string text, Bytes binary = {}) {
    return Message{request + 1, std::move(text), std::move(binary)};
}

} // namespace

RequestExecutor::RequestExecutor(CAdoDatabase& db, const StatementGuard& guard, std::string updateFile,
                                 std::size_t maxReplyBinary)
    : RequestExecutor(std::vector<CAdoDatabase*>{&db}, guard, std::move(updateFile), maxReplyBinary) {}

RequestExecutor::RequestExecutor(std::vector<CAdoDatabase*> databases, const StatementGuard& guard,
                                 std::string updateFile, std::size_t maxReplyBinary)
    : m_databases(std::move(databases)), m_guard(guard), m_updateFile(std::move(updateFile)),
      m_maxReplyBinary(maxReplyBinary), m_free(m_databases) {}

bool RequestExecutor::OnSqlite() {
    const std::lock_guard<std::mutex> hold(m_freeLock);
    const CAdoDatabase* first = m_databases.front();
    return first->m_pConnection && first->m_pConnection->GetBackendKind() == ado::ConnectionTarget::Backend::Sqlite;
}

RequestExecutor::~RequestExecutor() {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_closing = true;
    }
    m_spareWanted.notify_all();
    if (m_opener.joinable()) {
        m_opener.join();
    }
}

void RequestExecutor::SetConnect(Connect connect, std::size_t most, std::size_t spare) {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_connect = std::move(connect);
        m_most = most;
        m_spare = spare;
    }
    if (spare > 0 && !m_opener.joinable()) {
        m_opener = std::thread([this] { KeepSpare(); });
    }
    m_spareWanted.notify_one();
}

void RequestExecutor::KeepSpare() {
    // After a connection could not be opened, the next try.
    constexpr std::chrono::seconds kRetry{1};
    std::unique_lock<std::mutex> hold(m_freeLock);
    for (;;) {
        m_spareWanted.wait(hold, [this] {
            return m_closing || (m_connect && m_free.size() < m_spare && m_databases.size() + m_opening < m_most);
        });
        if (m_closing) {
            return;
        }
        CAdoDatabase* db = OpenOneMore(hold);
        if (db == nullptr) {
            m_spareWanted.wait_for(hold, kRetry, [this] { return m_closing; });
            continue;
        }
        m_free.push_back(db);
        m_freed.notify_one();
    }
}

CAdoDatabase* RequestExecutor::OpenOneMore(std::unique_lock<std::mutex>& hold) {
    // Opening may take a moment: the others take and give back connections meanwhile, and count the one
    // being opened toward the most.
    ++m_opening;
    const Connect connect = m_connect;
    hold.unlock();
    CAdoDatabase* db = connect();
    hold.lock();
    --m_opening;
    if (db != nullptr) {
        m_databases.push_back(db);
    }
    return db;
}

std::optional<Message> RequestExecutor::Serve(const Message& request) {
    return Serve(*m_databases.front(), request);
}

std::optional<Message> RequestExecutor::Serve(CAdoDatabase& db, const Message& request) {
    switch (request.command) {
    case kExecute:
        return Reply(request.command, Execute(db, request.argument));
    case kExecuteBatch:
        return Reply(request.command, ExecuteBatch(db, request.argument));
    case kOpenRecordset:
        return OpenRecordset(db, request.argument);
    case kQueryValue:
        return Reply(request.command, QueryValue(db, request.argument));
    case kWriteBlob:
        return Reply(request.command, WriteBlob(db, request.argument, request.binary));
    case kRequestUpdate:
        return OfferUpdate(request.argument, nullptr);
    case kServiceVersion:
        return Reply(request.command, std::to_string(kProtocolVersion));
    case kStoreRecord:
        return Reply(request.command, RecordRequestHandler(db, m_guard).Serve(request.argument, request.binary));
    default:
        return std::nullopt;
    }
}

CAdoDatabase* RequestExecutor::Take(RequestControl& control, std::string& error) {
    std::unique_lock<std::mutex> hold(m_freeLock);
    for (;;) {
        if (!m_free.empty()) {
            CAdoDatabase* db = m_free.back();
            m_free.pop_back();
            if (m_free.size() < m_spare) {
                m_spareWanted.notify_one();
            }
            return db;
        }
        if (m_connect && m_databases.size() + m_opening < m_most) {
            // All serve: one more.
            if (CAdoDatabase* db = OpenOneMore(hold)) {
                return db;
            }
            error = kDatabaseUnavailable;
        }
        if (control.Cancelled() || !error.empty()) {
            return nullptr;
        }
        m_freed.wait_for(hold, kCancelCheck);
    }
}

bool RequestExecutor::GiveBack(CAdoDatabase& db, bool mayCopyLog, LogGate::Ticket ticket, std::uint64_t& logBytes) {
    const ado::ConnectionPtr connection = db.m_pConnection;
    logBytes = connection ? connection->LogBytes() : 0;
    // Readers overlapping beside a writer keep the log from starting over, so it grows as long as they
    // run: the last request to end copies it into the file and empties it, after its reply has gone, with
    // the connection it holds (a request that comes meanwhile takes another, and the next last one tries
    // again). Which one is the last is decided as each gives its connection back, so that of two ending
    // at once one is.
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        const bool last = m_free.size() + 1 == m_databases.size() && m_opening == 0;
        if (!last || !mayCopyLog || logBytes == 0) {
            m_free.push_back(&db);
            m_freed.notify_one();
            return false;
        }
    }
    m_logGate->Emptying(true);
    try {
        m_copier.Post([this, &db, ticket] { CopyLog(db, ticket); }, [connection] { connection->Interrupt(); });
        return true;
    } catch (const std::exception&) {
        // No memory or thread for it: the log is left to the next.
        m_logGate->Emptying(false);
    }
    Release(db);
    return false;
}

void RequestExecutor::CopyLog(CAdoDatabase& db, LogGate::Ticket ticket) {
    const ado::ConnectionPtr& connection = db.m_pConnection;
    // Emptying holds the log's write lock while it copies, and a store that has begun by reading cannot
    // wait for that lock (SQLite answers it "busy" at once): the bulk is copied beside the writers, and
    // the log is emptied under the write turn, so no store is under way meanwhile.
    connection->CopyLog();
    if (!m_copier.Ending() && TryTakeWriteTurn()) {
        connection->EmptyLog();
        GiveWriteTurn();
    }
    const std::uint64_t logBytes = connection->LogBytes();
    Release(db);
    m_logGate->Leave(ticket, logBytes, true);
}

void RequestExecutor::Release(CAdoDatabase& db) {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_free.push_back(&db);
    }
    m_freed.notify_one();
}

bool RequestExecutor::TakeWriteTurn(std::chrono::steady_clock::time_point until, const RequestControl& control) {
    std::unique_lock<std::mutex> hold(m_writeLock);
    while (m_writing) {
        const auto now = std::chrono::steady_clock::now();
        if (control.Cancelled() || now >= until) {
            return false;
        }
        m_writeFreed.wait_until(hold, std::min(until, now + kCancelCheck));
    }
    m_writing = true;
    return true;
}

bool RequestExecutor::TryTakeWriteTurn() {
    const std::lock_guard<std::mutex> hold(m_writeLock);
    if (m_writing) {
        return false;
    }
    m_writing = true;
    return true;
}

void RequestExecutor::GiveWriteTurn() {
    {
        const std::lock_guard<std::mutex> hold(m_writeLock);
        m_writing = false;
    }
    m_writeFreed.notify_one();
}

bool RequestExecutor::MayBuild(Built& built, std::size_t read, const RequestControl& control) {
    if (read > m_maxReplyBinary) {
        built.refused = true;
        return false;
    }
    if (read <= built.read) {
        return true;
    }
    const std::lock_guard<std::mutex> hold(m_buildLock);
    const std::size_t more = read - built.read;
    // A result that fits a short reply is always built, as a short request is always read: it counts all the
    // same, and the most it costs over the bounds is that much for each request being served.
    const bool shortOne = read <= kShortReplyBytes;
    if (!shortOne && m_building + more + control.UnsentNow() > control.ReplyAllowance()) {
        built.refused = true;
        return false;
    }
    // What the service holds for all its clients has a bound of its own: past it the result is refused.
    const std::size_t taken = more * built.copies;
    if (const std::shared_ptr<MemoryAccount>& account = control.Account()) {
        if (shortOne) {
            account->Take(taken);
        } else if (!account->TryTake(taken)) {
            built.refused = true;
            return false;
        }
    }
    m_building += more;
    built.read = read;
    built.taken += taken;
    return true;
}

void RequestExecutor::HoldBuiltUntilSent(const std::shared_ptr<Built>& built, RequestControl& control) {
    control.HoldUntilSent([this, built, account = control.Account()] {
        GiveBackBuilt(built->read);
        if (account) {
            account->GiveBack(built->taken);
        }
    });
}

void RequestExecutor::GiveBackBuilt(std::size_t held) {
    const std::lock_guard<std::mutex> hold(m_buildLock);
    m_building -= held;
}

std::optional<Message> RequestExecutor::ServeInTime(const Message& request) {
    RequestControl control;
    return ServeInTime(request, control);
}

std::optional<Message> RequestExecutor::ServeInTime(const Message& request, RequestControl& control) {
    if (request.command == kRequestUpdate) {
        return OfferUpdate(request.argument, &control); // no statement: nothing of the database is used
    }
    if (request.command == kServiceVersion) {
        return Serve(request);
    }
    const auto calledOff = [&]() -> std::optional<Message> {
        const std::string why = control.Why();
        return why.empty() ? std::nullopt : std::optional<Message>(Reply(request.command, why));
    };
    if (control.Cancelled()) {
        return calledOff();
    }
    // The request's time runs from now: waiting at the log's gate and for the write turn counts.
    const auto start = std::chrono::steady_clock::now();
    // A reader that holds the log back past its bound while others wait to write is stopped by the gate; it
    // still empties the log when it is the last to end.
    std::atomic<bool> stoppedForLog{false};
    LogGate::StopReader stopReader;
    if (OnlyReads(request)) {
        stopReader = [&control, &stoppedForLog] {
            stoppedForLog = true;
            control.Cancel(kReadStopped);
        };
    }
    const std::optional<LogGate::Ticket> ticket =
        m_logGate->Enter([&control] { return control.Cancelled(); }, std::move(stopReader));
    if (!ticket) {
        return calledOff();
    }
    // Its pass of the gate goes back at its end, or with its connection to the log's copier; nothing stops it
    // once it has returned.
    struct Pass {
        LogGate& gate;
        LogGate::Ticket ticket;
        std::uint64_t logBytes = 0;
        bool handedOn = false;
        ~Pass() {
            gate.Finished(ticket);
            if (!handedOn) {
                gate.Leave(ticket, logBytes);
            }
        }
    } pass{*m_logGate, *ticket};
    const auto deadline = start + m_timeLimit;
    // SQLite lets one connection write at a time; the others would fail after a short wait instead of
    // waiting for their turn. The turn is taken before a connection, so a waiting writer holds none. Its
    // wait begins past the gate: a writer held there while the log was emptied has had no turn to wait for.
    const bool writes = OnSqlite() && !OnlyReads(request);
    if (writes && !TakeWriteTurn(std::min(deadline, std::chrono::steady_clock::now() + m_writeWait), control)) {
        return control.Cancelled() ? calledOff() : std::optional<Message>(Reply(request.command, kDatabaseBusy));
    }
    struct Turn {
        RequestExecutor& executor;
        bool held;
        ~Turn() {
            if (held) {
                executor.GiveWriteTurn();
            }
        }
    } turn{*this, writes};
    std::string unavailable;
    CAdoDatabase* db = Take(control, unavailable);
    if (db == nullptr) {
        return control.Cancelled() ? calledOff() : std::optional<Message>(Reply(request.command, unavailable));
    }
    struct Return {
        RequestExecutor& executor;
        CAdoDatabase& db;
        Turn& turn;
        const RequestControl& control;
        const std::atomic<bool>& stoppedForLog;
        Pass& pass;
        ~Return() {
            // Its work is done: the turn goes first, so that the copy of the log may empty it under the turn.
            if (turn.held) {
                turn.held = false;
                executor.GiveWriteTurn();
            }
            // One called off (the service stops, or its client has gone) leaves the log to the next: a stop
            // never begins a copy. A reader stopped for the log is what the copy waited for.
            pass.handedOn = executor.GiveBack(db, !control.Cancelled() || stoppedForLog, pass.ticket, pass.logBytes);
        }
    } giveBack{*this, *db, turn, control, stoppedForLog, pass};
    const ado::ConnectionPtr connection = db->m_pConnection;
    if (connection) {
        connection->SetDeadline(deadline);
        if (!control.SetInterrupt([connection] { connection->Interrupt(); })) {
            connection->SetDeadline(std::nullopt);
            return calledOff();
        }
    }
    // A statement that computes long steps its own thread down as it goes; not the one writer, whom every
    // other writer waits for. The watch goes before the control does, however the request ends.
    struct Watch {
        ado::ConnectionPtr connection;
        ~Watch() {
            if (connection) {
                connection->SetProgressWatch(nullptr);
            }
        }
    } watch{writes ? nullptr : connection};
    if (watch.connection) {
        watch.connection->SetProgressWatch([&control] { control.WhileComputing(); });
    }
    // What its statements read counts toward the reply memory until the host has its reply; the rows of a
    // recordset are written into its image as they are read, and each counts beside its copy there.
    auto built = std::make_shared<Built>();
    built->copies = request.command == kOpenRecordset ? 2 : 1;
    if (connection) {
        connection->SetResultGuard(
            [this, built, &control](std::size_t bytes) { return MayBuild(*built, bytes, control); }, m_maxReplyBinary);
    }
    std::optional<Message> reply = Serve(*db, request);
    control.ClearInterrupt();
    if (connection) {
        connection->SetResultGuard(nullptr, 0);
    }
    HoldBuiltUntilSent(built, control);
    if (connection) {
        // What it left unfinished goes: a failure changes nothing.
        if (connection->InTransaction()) {
            // A roll-back that fails still ends the transaction uncommitted: the reply below stands.
            (void)connection->RollbackTrans();
        }
        // A request called off or stopped for the time limit fails; one that finished is answered as it went.
        const bool failed = reply && (reply->argument != kSuccess || request.command == kQueryValue);
        if (failed && control.Cancelled()) {
            reply = calledOff();
        } else if (reply && reply->argument != kSuccess && connection->StoppedByDeadline()) {
            reply = Reply(request.command, kStatementTimedOut);
        } else if (failed && built->refused) {
            // A result the service could not hold is refused as such, never answered as an empty value.
            reply = Reply(request.command, kOutOfMemory);
        }
        connection->SetDeadline(std::nullopt);
    }
    return reply;
}

std::string RequestExecutor::Execute(CAdoDatabase& db, const std::string& sql) {
    if (!m_guard.IsAllowed(sql)) {
        return kStatementRefused;
    }
    return db.Execute(sql) ? std::string(kSuccess) : db.m_strError;
}

std::string RequestExecutor::ExecuteBatch(CAdoDatabase& db, const std::string& argument) {
    const std::vector<std::string> statements = ParseBatchRequest(argument);
    for (const std::string& statement : statements) {
        if (!m_guard.IsAllowed(statement)) {
            return kStatementRefused;
        }
    }
    return db.ExecuteBatch(statements) ? std::string(kSuccess) : db.m_strError;
}

Message RequestExecutor::OpenRecordset(CAdoDatabase& db, const std::string& sql) {
    if (!m_guard.IsAllowed(sql)) {
        return Reply(kOpenRecordset, kStatementRefused);
    }
    // The rows are read as the image is written: the image is all the reply holds.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordsetForward(sql, rs)) {
        return Reply(kOpenRecordset,
                     rs->GetLastError().GetCode() == ado::kErrOutOfMemory ? std::string(kOutOfMemory) : db.m_strError);
    }
    ado::Bytes image;
    const bool saved = rs->Save(image);
    const ado::HResult failure = saved ? 0 : rs->GetLastError().GetCode();
    rs->Close();
    if (!saved) {
        return Reply(kOpenRecordset, failure == ado::kErrOutOfMemory ? kOutOfMemory : kImageFailed);
    }
    if (image.size() > m_maxReplyBinary) {
        return Reply(kOpenRecordset, kReplyTooLarge);
    }
    return Reply(kOpenRecordset, kSuccess, std::move(image));
}

std::string RequestExecutor::QueryValue(CAdoDatabase& db, const std::string& sql) {
    return m_guard.IsAllowed(sql) ? db.QueryValue(sql) : std::string();
}

std::string RequestExecutor::WriteBlob(CAdoDatabase& db, const std::string& argument, const Bytes& blob) {
    const std::optional<BlobRequest> request = ParseBlobRequest(argument);
    if (!request) {
        return kBlobPartsWrong;
    }
    const std::string table = EmptyRowTable(request->strRowQuery);
    if (table.empty() || !m_guard.MayUseRows(table) ||
        (!request->strPreStatement.empty() &&
         (!DeletesFrom(request->strPreStatement, table) || !m_guard.IsAllowed(request->strPreStatement)))) {
        return kStatementRefused;
    }
    // The old row goes and the new one comes in one transaction: a failure leaves the old row.
    if (const std::optional<std::string> failure = ApplyBlobWrite(db, BlobWriteOf(*request, &blob))) {
        return kCausePrefix + *failure;
    }
    return kSuccess;
}

std::string RequestExecutor::OfferedVersion() {
    struct stat st {};
    if (::stat(m_updateFile.c_str(), &st) != 0) {
        return {};
    }
    const std::vector<std::int64_t> stamp{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
                                          static_cast<std::int64_t>(st.st_size), st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    const std::lock_guard<std::mutex> hold(m_updateLock);
    if (stamp != m_updateStamp) {
        // Read once per change of the file, not for every client that asks.
        m_updateVersion = CFuncFile::GetFileVersionString(m_updateFile);
        m_updateStamp = stamp;
    }
    return m_updateVersion;
}

Message RequestExecutor::OfferUpdate(const std::string& clientVersion, RequestControl* control) {
    if (m_updateFile.empty() || !CFuncFile::PathExists(m_updateFile)) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    const std::string offered = OfferedVersion();
    if (offered.empty() || CFuncSystem::CompareDottedVersions(clientVersion, offered) != 1) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    // The program's image counts as a result does until its client has taken it: clients taking it slowly
    // hold it, all of them together within what the service may hold.
    auto built = std::make_shared<Built>();
    struct stat st {};
    if (control != nullptr && ::stat(m_updateFile.c_str(), &st) == 0 && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= m_maxReplyBinary) {
        const bool room = MayBuild(*built, static_cast<std::size_t>(st.st_size), *control);
        HoldBuiltUntilSent(built, *control);
        if (!room) {
            return Reply(kRequestUpdate, kOutOfMemory);
        }
    }
    // Read straight into the reply's binary part: the image is held once.
    std::optional<Bytes> bytes = sys::ReadFileBytesAs<Bytes>(m_updateFile, m_maxReplyBinary);
    if (!bytes || bytes->empty()) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    return Reply(kRequestUpdate, kSuccess, std::move(*bytes));
}

} // namespace wire
