#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class CDataAccess;
class CDataChannel;
class CVELMApp;
namespace archive {
class StoredPictureReader;
}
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

// The channel, and the stored pictures read through the service (the application's StoredPictures).
CDataAccess* CreateSocketClient(CVELMApp& app);
void DestroySocketClient(CVELMApp& app);
// The stored pictures as the picture makers read them through the service: on a connection of their own to the
// address the channel last connected to, with the reply time-out and limit given, so that the window thread,
// whose channel carries everything else, never waits for a page.
std::shared_ptr<archive::StoredPictureReader>
ServicePictures(const CDataChannel& channel, std::chrono::milliseconds replyTimeout, std::size_t maxReply);
int RunServerConfig(CVELMApp& app);
int RunDbSettings(CVELMApp& app);

// Menu command 32826: the address dialog in network mode, the database settings on SQL Server, nothing
// on an Access file; after OK the user is told to start the program again.
void OnServerConfig(CVELMApp& app);

// Starts "<folder>Nivark <name> <pid>" at the lowest priority; false when it cannot be started.
bool StartUpdater(const std::string& programFolder, const std::string& programFileName);

} // namespace admin
