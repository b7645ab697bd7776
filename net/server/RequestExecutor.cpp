#include "net/server/RequestExecutor.h"

#include "common/db/BlobWrite.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/RequestFields.h"
#include "common/file/CFuncFile.h"
#include "common/system/CFuncSystem.h"
#include "net/server/RecordRequestHandler.h"
#include "net/server/RequestHold.h"
#include "net/server/ShortReply.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/sys/files/FileBytes.h"

#include <sys/stat.h>

#include <utility>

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
        return OfferUpdate(request.argument, nullptr);
    case kServiceVersion:
        return Reply(request.command, std::to_string(kProtocolVersion));
    case kStoreRecord:
        return Reply(request.command, RecordRequestHandler(db, m_guard).Serve(request.argument, request.binary));
    default:
        return std::nullopt;
    }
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
    if (control.Cancelled()) {
        return CalledOff(request, control);
    }
    RequestHold hold(*this, control, OnlyReads(request));
    if (const std::optional<std::string> refused = hold.Take()) {
        return refused->empty() ? CalledOff(request, control)
                                : std::optional<Message>(Reply(request.command, *refused));
    }
    return ServeHeld(hold, request, control);
}

std::optional<Message> RequestExecutor::CalledOff(const Message& request, const RequestControl& control) {
    const std::string why = control.Why();
    return why.empty() ? std::nullopt : std::optional<Message>(Reply(request.command, why));
}

std::optional<Message> RequestExecutor::ServeHeld(RequestHold& hold, const Message& request, RequestControl& control) {
    const ado::ConnectionPtr& connection = hold.Connection();
    // What its statements read counts toward the reply memory until the host has its reply; the rows of a
    // recordset are written into its image as they are read, and each counts beside its copy there.
    auto built = std::make_shared<Built>();
    built->copies = request.command == kOpenRecordset ? 2 : 1;
    if (connection) {
        connection->SetResultGuard(
            [this, built, &control](std::size_t bytes) { return MayBuild(*built, bytes, control); }, m_maxReplyBinary);
    }
    std::optional<Message> reply = Serve(hold.Database(), request);
    control.ClearInterrupt();
    if (connection) {
        connection->SetResultGuard(nullptr, 0);
    }
    HoldBuiltUntilSent(built, control);
    if (!connection) {
        return reply;
    }
    // What it left unfinished goes: a failure changes nothing.
    if (connection->InTransaction()) {
        // A roll-back that fails still ends the transaction uncommitted: the reply below stands.
        (void)connection->RollbackTrans();
    }
    // A request called off or stopped for the time limit fails; one that finished is answered as it went.
    const bool failed = reply && (reply->argument != kSuccess || request.command == kQueryValue);
    if (failed && control.Cancelled()) {
        return CalledOff(request, control);
    }
    if (reply && reply->argument != kSuccess && connection->StoppedByDeadline()) {
        return Reply(request.command, kStatementTimedOut);
    }
    if (failed && built->refused) {
        // A result the service could not hold is refused as such, never answered as an empty value.
        return Reply(request.command, kOutOfMemory);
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
