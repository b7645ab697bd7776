/*
 * Checks a record's version, binary part, tables and statements in that order, and writes it only
 * when all pass; the first check to fail decides the reply.
 */
#include "net/server/RecordRequestHandler.h"

#include "common/db/CAdoDatabase.h"
#include "net/wire/Message.h"
#include "net/wire/RecordRequest.h"

#include <optional>

namespace wire {
namespace {

constexpr const char* kRecordTable = "AD02";
constexpr const char* kFileTable = "AD03";

} // namespace

std::string RecordRequestHandler::Serve(const std::string& version, const Bytes& binary) {
    const std::optional<int> built = ParseProtocolVersion(version);
    // A version that does not parse gets the same answer as an older one, kClientTooOld.
    if (!built || *built != kProtocolVersion) {
        return built && *built > kProtocolVersion ? kServiceTooOld : kClientTooOld;
    }
    std::optional<RecordRows> rows = DecodeRecordRows(binary.data(), binary.size());
    if (!rows) {
        return kRecordUnreadable;
    }
    if (!m_guard.MayUseRows(kRecordTable) || !m_guard.MayUseRows(kFileTable)) {
        return kStatementRefused;
    }
    // One refused statement refuses the whole record before anything is written.
    for (const std::string& statement : rows->arrStatements) {
        if (!m_guard.IsAllowed(statement)) {
            return kStatementRefused;
        }
    }
    if (!m_db.WriteRecord(*rows, nullptr)) {
        // A failed write answers with the database's own error text.
        return m_db.m_strError;
    }
    return "1";
}

} // namespace wire
