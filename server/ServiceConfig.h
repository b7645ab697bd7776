#pragma once

#include "platform/net/Addresses.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sys {
class SettingsStore;
}

// The settings of the data service: its own (VELMServer.conf, section "Settings") and the two values of
// the program folder's VELM.ini it reads (DbType and AccessDbName).
namespace service {

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kServerIP = "ServerIP";
inline constexpr const char* kServerPort = "ServerPort";
inline constexpr const char* kServerName = "m_strServerName";
inline constexpr const char* kDBName = "m_strDBName";
inline constexpr const char* kDBUserName = "m_strDBUserName";
inline constexpr const char* kDBPassword = "m_strDBPassword";
inline constexpr const char* kAllowedClients = "AllowedClients";
inline constexpr const char* kMaxRequestBytes = "MaxRequestBytes";
inline constexpr const char* kMaxReplyBytes = "MaxReplyBytes";
inline constexpr const char* kMaxConnections = "MaxConnections";
inline constexpr const char* kMaxConnectionsPerAddress = "MaxConnectionsPerAddress";
inline constexpr const char* kMaxUnsentBytes = "MaxUnsentBytes";
inline constexpr const char* kMaxHeldBytes = "MaxHeldBytes";
inline constexpr const char* kMaxStatementSeconds = "MaxStatementSeconds";
inline constexpr const char* kMaxWriteWaitSeconds = "MaxWriteWaitSeconds";
inline constexpr int kDefaultPort = 8001;

struct ServiceConfig {
    std::string strServerIP; // "" until chosen
    int iServerPort = kDefaultPort;
    int iDbKind = 3; // 1 SQL Server, 3 the Access file
    std::string strServerName = ".";
    std::string strDBName = "TORVANData";
    std::string strDBUserName = "sa";
    std::string strDBPassword; // plain
    std::string strAccessDbName;
    std::vector<net::Cidr> allowedClients;
    std::size_t maxRequestBytes = 256u << 20;
    std::size_t maxReplyBytes = 512u << 20;
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerAddress = 32;
    std::size_t maxUnsentBytes = 256u << 20;
    // Below the unit's MemoryMax (3G), with room for SQLite's own memory and the program.
    std::size_t maxHeldBytes = std::size_t{1} << 30;
    std::size_t maxStatementSeconds = 60;
    std::size_t maxWriteWaitSeconds = 10;
};

// Reads both files; false, with the reason, when the allow-list cannot be read (the service then does
// not start rather than let in more than meant).
bool ReadServiceConfig(sys::SettingsStore& settings, const std::string& programFolder, ServiceConfig& config,
                       std::string& error);

// The listening address and port of a start; false when the settings file cannot be written.
[[nodiscard]] bool StoreListenAddress(sys::SettingsStore& settings, const std::string& ip, int port);

enum class StoreOutcome { Stored, NotEnciphered, NotWritten };
// The SQL Server settings. NotEnciphered stores nothing; NotWritten: the settings file refused them, and
// the next start cannot rely on any of them.
[[nodiscard]] StoreOutcome StoreDatabaseSettings(sys::SettingsStore& settings, const ServiceConfig& config);

} // namespace service
