#include "net/server/RequestExecutor.h"

#include "common/db/BlobWrite.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/file/CFuncFile.h"
#include "common/system/CFuncSystem.h"
#include "net/server/RecordRequestHandler.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/sys/FileBytes.h"

namespace wire {
namespace {

constexpr const char* kSuccess = "1";
constexpr const char* kNoUpdate = "0";
constexpr const char* kReplyTooLarge = "错误原因:查询结果超过允许的长度";
constexpr const char* kImageFailed = "错误原因:查询结果无法保存";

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
        return OfferUpdate(request.argument);
    case kServiceVersion:
        return Reply(request.command, std::to_string(kProtocolVersion));
    case kStoreRecord:
        return Reply(request.command, RecordRequestHandler(db, m_guard).Serve(request.argument, request.binary));
    default:
        return std::nullopt;
    }
}

CAdoDatabase& RequestExecutor::Take() {
    std::unique_lock<std::mutex> hold(m_freeLock);
    m_freed.wait(hold, [this] { return !m_free.empty(); });
    CAdoDatabase* db = m_free.back();
    m_free.pop_back();
    return *db;
}

void RequestExecutor::GiveBack(CAdoDatabase& db) {
    {
        const std::lock_guard<std::mutex> hold(m_freeLock);
        m_free.push_back(&db);
    }
    m_freed.notify_one();
}

std::optional<Message> RequestExecutor::ServeInTime(const Message& request) {
    if (request.command == kRequestUpdate || request.command == kServiceVersion) {
        return Serve(request); // no statement: nothing of the database is used
    }
    CAdoDatabase& db = Take();
    struct Return {
        RequestExecutor& executor;
        CAdoDatabase& db;
        ~Return() { executor.GiveBack(db); }
    } giveBack{*this, db};
    const ado::ConnectionPtr connection = db.m_pConnection;
    // SQLite lets one connection write at a time; the others would fail after a short wait instead of
    // waiting for their turn.
    std::unique_lock<std::mutex> writing(m_writing, std::defer_lock);
    if (connection && connection->GetBackendKind() == ado::ConnectionTarget::Backend::Sqlite && !OnlyReads(request)) {
        writing.lock();
    }
    if (connection) {
        connection->SetDeadline(std::chrono::steady_clock::now() + m_timeLimit);
    }
    std::optional<Message> reply = Serve(db, request);
    if (connection) {
        // A statement stopped for the time limit fails; one that finished is answered as it went.
        if (reply && connection->StoppedByDeadline() && reply->argument != kSuccess) {
            reply = Reply(request.command, kStatementTimedOut);
        }
        if (connection->InTransaction()) {
            connection->RollbackTrans();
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
    ado::RecordsetPtr rs = ado::Recordset::Create();
    rs->SetCursorLocation(ado::adUseClient);
    if (!db.OpenRecordset(sql, rs)) {
        return Reply(kOpenRecordset, db.m_strError);
    }
    ado::Bytes image;
    const bool saved = rs->Save(image);
    rs->Close();
    if (!saved) {
        return Reply(kOpenRecordset, kImageFailed);
    }
    if (image.size() > m_maxReplyBinary) {
        return Reply(kOpenRecordset, kReplyTooLarge);
    }
    return Reply(kOpenRecordset, kSuccess, Bytes(image.begin(), image.end()));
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

Message RequestExecutor::OfferUpdate(const std::string& clientVersion) {
    if (m_updateFile.empty() || !CFuncFile::PathExists(m_updateFile)) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    const std::string offered = CFuncFile::GetFileVersionString(m_updateFile);
    if (offered.empty() || CFuncSystem::CompareDottedVersions(clientVersion, offered) != 1) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    const std::optional<std::string> bytes = sys::ReadFileBytes(m_updateFile, m_maxReplyBinary);
    if (!bytes || bytes->empty()) {
        return Reply(kRequestUpdate, kNoUpdate);
    }
    return Reply(kRequestUpdate, kSuccess, Bytes(bytes->begin(), bytes->end()));
}

} // namespace wire
