/*
 * Connects the hidden socket client to the application and carries the settings commands.
 * CreateSocketClient builds the client from a set of hooks, configures its channel, publishes it
 * in the application and starts it; DestroySocketClient undoes this in the reverse sense, ending
 * whatever still refers to the channel before the client is deleted. The hooks look at the
 * application when they are called, so windows may come and go while the client lives. The options
 * are shared by the whole process and have to be set before the client is created, because most
 * are read at that moment.
 */
#include "app/admin/NetworkMode.h"

#include "app/admin/CDlgDbSettings.h"
#include "app/admin/CDlgServerConfig.h"
#include "app/login/CDlgLogin.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupExtensions.h"
#include "app/shell/StartupServices.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "common/file/CFuncFile.h"
#include "common/system/CFuncSystem.h"
#include "archive/store/StoredPictureReader.h"
#include "net/channel/WorkerChannel.h"
#include "net/client/CDlgSocketClient.h"
#include "net/update/UpdateImage.h"
#include "platform/sys/Processes.h"
#include "platform/ui/core/MessageBox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace admin {
namespace {

constexpr int kStatusPane = 2;
constexpr const char* kSettingsChanged = "服务器连接配置已经变化，请退出程序后重新打开！";

// Made at first use and returned by reference, so SetNetworkModeOptions replaces the very object
// that the other functions read.
NetworkModeOptions& Options() {
    static NetworkModeOptions options;
    return options;
}

// Callers append names directly, so the folder has to end with a separator.
std::string ProgramFolder(CVELMApp& app) {
    return app.Services() != nullptr ? app.Services()->ProgramFolder() : CFuncSystem::GetAppFolder(true);
}

std::string ProgramFileName() {
    return Options().strProgramFileName.empty() ? CFuncFile::GetFileNameFromPath(CFuncSystem::GetAppFilePath())
                                                : Options().strProgramFileName;
}

// A missing, zero or negative setting gives the fallback: -1 yields the default, 4096 yields 4096.
// The test comes before the cast, which would turn -1 into a huge size.
std::size_t LimitSetting(CVELMApp& app, const char* name, std::size_t fallback) {
    const int value = app.GetProfileInt(shell::kSettings, name, 0);
    return value > 0 ? static_cast<std::size_t>(value) : fallback;
}

CDlgSocketClient::Hooks MakeHooks(CVELMApp& app) {
    CDlgSocketClient::Hooks hooks;
    // Read at each call, so a changed address is seen without making the client again.
    hooks.address = [&app] { return std::make_pair(app.m_strSocketIP, app.m_iSocketPort); };
    // The channel outlives every main window: it asks the application for the one that is there.
    hooks.hasMainFrame = [&app] { return app.m_pWindows != nullptr; };
    hooks.setStatusText = [&app](const std::string& text) {
        if (app.m_pWindows != nullptr) {
            app.m_pWindows->SetStatusPaneText(kStatusPane, text);
        }
    };
    hooks.runFrameStatusTimer = [&app](bool run) {
        if (app.m_pWindows != nullptr) {
            app.m_pWindows->RunStatusTimer(run);
        }
    };
    hooks.enableLoginInputs = [&app] {
        if (app.m_pDlgLogin != nullptr) {
            app.m_pDlgLogin->EnableInputs();
        }
    };
    hooks.runServerConfig = [&app] {
        return app.Services() != nullptr ? app.Services()->RunServerConfig(app) : RunServerConfig(app);
    };
    hooks.startUpdater = [&app] { return StartUpdater(ProgramFolder(app), ProgramFileName()); };
    hooks.exitProcess = [](int code) {
        if (Options().exitProcess) {
            Options().exitProcess(code);
            return;
        }
        // _exit runs no destructors or exit handlers and does not flush the C streams, so they are
        // flushed first.
        std::fflush(nullptr);
        ::_exit(code);
    };
    hooks.strOwnVersion =
        Options().strOwnVersion.empty() ? CFuncSystem::GetModuleVersionString() : Options().strOwnVersion;
    return hooks;
}

} // namespace

void SetNetworkModeOptions(NetworkModeOptions options) {
    Options() = std::move(options);
}

void RegisterNetworkMode(shell::StartupExtensions& startup) {
    startup.createSocketClient = CreateSocketClient;
    startup.destroySocketClient = DestroySocketClient;
    startup.runServerConfig = RunServerConfig;
    startup.runDbSettings = RunDbSettings;
}

CDataAccess* CreateSocketClient(CVELMApp& app) {
    CDlgSocketClient::Hooks hooks = MakeHooks(app);
    auto* client = new CDlgSocketClient(std::move(hooks), LongWork::Runner());
    client->SetRetryPeriod(Options().retryPeriodMs);
    CDataChannel& channel = client->Channel();
    channel.SetReplyTimeouts(Options().replyTimeout, Options().updateTimeout);
    // Kept in a variable because the channel and the picture reader must work with the same reply
    // limit.
    const std::size_t maxReply = LimitSetting(app, kMaxReplyBytes, CDataChannel::kDefaultMaxReply);
    channel.SetLimits(LimitSetting(app, kMaxRequestBytes, CDataChannel::kDefaultMaxRequest), maxReply);
    app.m_pStoredPictures = ServicePictures(channel, Options().replyTimeout, maxReply);
    CDataChannel::UpdateTarget target;
    // With the folder "/opt/app/" and the name "prog" this gives "/opt/app/Temp/prog".
    target.strStagedPath = ProgramFolder(app) + "Temp/" + ProgramFileName();
    target.strInstalledVersion = client->OwnVersion();
    target.strPublicKey = app.GetProfileString(shell::kSettings, update::kPublicKeySetting, update::BuiltInPublicKey());
    channel.SetUpdateTarget(std::move(target));
    // The probe holds the bare client pointer, which is why DestroySocketClient clears it before
    // the delete.
    CDlgLogin::SetChannelProbe([client] { return client->Channel().IsConnected(); });
    app.m_pSocketClient = client;
    // Comes last, so limits, update target and probe are in place when the client starts.
    client->OnInitDialog();
    return &channel;
}

// May be called without a client or twice: the reader is tested first, and deleting a null pointer
// does nothing.
void DestroySocketClient(CVELMApp& app) {
    // The makers' reads ask the channel where the service is: they end first.
    if (app.m_pStoredPictures) {
        app.m_pStoredPictures->Close();
        app.m_pStoredPictures.reset();
    }
    CDlgLogin::SetChannelProbe({});
    delete app.m_pSocketClient;
    app.m_pSocketClient = nullptr;
}

std::shared_ptr<archive::StoredPictureReader>
ServicePictures(const CDataChannel& channel, std::chrono::milliseconds replyTimeout, std::size_t maxReply) {
    // The reader calls this factory for its connection. The channel is held by reference and must
    // outlive the reader; the time-out and limit are copied. The request limit is the built-in
    // default, not the MaxRequestBytes setting.
    return std::make_shared<archive::StoredPictureReader>(
        [&channel, replyTimeout, maxReply]() -> std::unique_ptr<CDataAccess> {
            return std::make_unique<channel::WorkerChannel>(
                [&channel] { return channel.ConnectedAddress(); },
                channel::WorkerChannel::Limits{replyTimeout, channel::ServiceRequests::kDefaultMaxRequest, maxReply});
        });
}

int RunServerConfig(CVELMApp& app) {
    CDlgServerConfig dialog(nullptr, app);
    return dialog.DoModal();
}

int RunDbSettings(CVELMApp& app) {
    CDlgDbSettings dialog(nullptr, app);
    return dialog.DoModal();
}

void OnServerConfig(CVELMApp& app) {
    int answer = ui::IDCANCEL;
    // Network mode is tested first and wins when both flags are set.
    if (app.m_bSocketMode != 0) {
        answer = RunServerConfig(app);
    } else if (app.m_bSQLServer != 0) {
        answer = RunDbSettings(app);
    } else {
        return;
    }
    if (answer == ui::IDOK) {
        ui::MessageBox(kSettingsChanged, "提示", ui::MB_ICONINFORMATION);
    }
}

bool StartUpdater(const std::string& programFolder, const std::string& programFileName) {
    sys::SpawnOptions options;
    options.lowestPriority = true;
    // True means only that the process was started, not that the update succeeded. The process id
    // tells the updater which program started it.
    return sys::Spawn({programFolder + kUpdaterName, programFileName, std::to_string(::getpid())}, options) > 0;
}

} // namespace admin
