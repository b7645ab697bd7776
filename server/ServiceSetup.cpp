/*
 * Turns a ServiceConfig into a ready server channel and provides the service's log.
 * ConfigureChannel is the entry point: it collects the table list and the host limits from the two
 * functions above it and passes them on with the database values, time limits and allowed clients.
 * It only sets values and does not start listening, so it belongs before StartListen.
 */
#include "server/ServiceSetup.h"

#include "forms/schema/SchemaTables.h"
#include "net/channel/CDataChannel.h"
#include "net/server/ServiceHost.h"
#include "net/wire/Frame.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

namespace service {
namespace {

// The schema log is the upgrade's own; clients have no business with it.
constexpr const char* kSchemaLog = "AL01";

} // namespace

// The definitions come one per column, so a table's name turns up repeatedly; only its first
// occurrence is taken, which also keeps the order of declaration.
std::vector<std::string> ServiceTables() {
    std::vector<std::string> tables;
    for (const ColumnDef& def : schema::EmptyDatabaseDefinitions()) {
        if (def.strTable != kSchemaLog && std::find(tables.begin(), tables.end(), def.strTable) == tables.end()) {
            tables.push_back(def.strTable);
        }
    }
    // Added on its own and only if the schema defines it. No duplicate check is made here, so it
    // relies on the list above not naming the table.
    if (!schema::TableDefinitions("TJBGL").empty()) {
        tables.push_back("TJBGL");
    }
    return tables;
}

wire::HostLimits ServiceHostLimits(const ServiceConfig& config) {
    wire::HostLimits limits;
    limits.maxRequestBinary = config.maxRequestBytes;
    limits.maxConnections = config.maxConnections;
    limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    // A reply on the wire is more than its binary part: header, text and checksum count too, at
    // their largest.
    const std::size_t largestReply = config.maxReplyBytes + wire::kHeaderSize + wire::kMaxTextSize + wire::kCrcSize;
    // With the defaults, 256 MiB unsent is less than one 512 MiB reply, so the cap rises to 512
    // MiB plus header, text and checksum.
    limits.maxUnsentBytes = std::max(config.maxUnsentBytes, largestReply);
    // The account holds the largest request and the largest reply whole, however low it is set.
    const std::size_t largestRequest = config.maxRequestBytes + wire::kHeaderSize + wire::kMaxTextSize + wire::kCrcSize;
    // Uses the unsent cap already raised above, so the order of these steps matters.
    limits.maxHeldBytes = std::max({config.maxHeldBytes, largestRequest, limits.maxUnsentBytes});
    return limits;
}

void ConfigureChannel(CDataChannel& channel, const ServiceConfig& config, const std::string& programFolder) {
    channel.SetServiceFolder(programFolder);
    channel.SetServiceTables(ServiceTables());
    channel.SetDatabaseParams(config.iDbKind, config.strServerName, config.strDBName, config.strDBUserName,
                              config.strDBPassword, config.strAccessDbName);
    channel.SetLimits(config.maxRequestBytes, config.maxReplyBytes);
    channel.SetServiceLimits(ServiceHostLimits(config));
    channel.SetStatementTimeLimit(std::chrono::seconds(config.maxStatementSeconds));
    channel.SetWriteWaitLimit(std::chrono::seconds(config.maxWriteWaitSeconds));
    channel.SetAllowedClients(config.allowedClients);
    channel.SetServiceLog(Log);
}

// Also handed to the channel as its log callback. The line goes in as an argument, not as the
// format, so a "%" in it is printed as it is; one call per entry keeps lines whole.
void Log(const std::string& line) {
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::fprintf(stderr, "%s VELMServer: %s\n", stamp.c_str(), line.c_str());
    std::fflush(stderr);
}

} // namespace service
