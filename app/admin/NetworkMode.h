#pragma once

#include <chrono>
#include <functional>
#include <string>

class CDataAccess;
class CVELMApp;
namespace shell {
struct StartupExtensions;
}

// Network mode of the main program and the connection settings: the hidden socket client with its data
// channel, the two settings dialogs for the start-up, and the menu command "服务器连接配置".
namespace admin {

// The settings of VELM that network mode reads besides the address.
inline constexpr const char* kMaxRequestBytes = "MaxRequestBytes";
inline constexpr const char* kMaxReplyBytes = "MaxReplyBytes";
inline constexpr const char* kUpdaterName = "Nivark";

// What tests change about network mode; the program runs with the defaults.
struct NetworkModeOptions {
    int retryPeriodMs = 5000;
    std::chrono::milliseconds replyTimeout{40000};
    std::chrono::milliseconds updateTimeout{60000};
    std::string strProgramFileName;       // "": the running program's own file name
    std::string strOwnVersion;            // "": the running program's own version stamp
    std::function<void(int)> exitProcess; // empty: the process ends at once
};
void SetNetworkModeOptions(NetworkModeOptions options);

// Puts the socket client and the two dialogs in the start-up's table.
void RegisterNetworkMode(shell::StartupExtensions& startup);

CDataAccess* CreateSocketClient(CVELMApp& app);
void DestroySocketClient(CVELMApp& app);
int RunServerConfig(CVELMApp& app);
int RunDbSettings(CVELMApp& app);

// Menu command 32826: the address dialog in network mode, the database settings on SQL Server, nothing
// on an Access file; after OK the user is told to start the program again.
void OnServerConfig(CVELMApp& app);

// Starts "<folder>Nivark <name> <pid>" at the lowest priority; false when it cannot be started.
bool StartUpdater(const std::string& programFolder, const std::string& programFileName);

} // namespace admin
