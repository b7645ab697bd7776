#pragma once

#include "net/channel/CDataChannel.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

// The hidden socket client of network mode: it owns the data channel that is the program's database for
// the whole run, keeps its connection alive and runs the program update once per run. It has no window;
// what it shows goes through the hooks its owner fills in, and its waits through the runner it is given.
class CDlgSocketClient : public QObject, public ChannelOwner {
public:
    static constexpr int kRetryPeriodMs = 5000;
    static constexpr const char* kReconnected = " 服务器连接成功！ ";
    static constexpr const char* kUpdateWait = CDataChannel::kUpdateWait;
    static constexpr const char* kUpdaterFailed = "升级程序无法启动，已取消升级！";

    struct Hooks {
        // The current address of the data service (the application's m_strSocketIP and m_iSocketPort).
        std::function<std::pair<std::string, int>()> address;
        // Whether the main frame exists.
        std::function<bool()> hasMainFrame;
        // Text of the main frame's status pane 2; the frame's own status timer stops and starts.
        std::function<void(const std::string&)> setStatusText;
        std::function<void(bool run)> runFrameStatusTimer;
        // Enables the login inputs when the login window is showing.
        std::function<void()> enableLoginInputs;
        // The address dialog, modal; answers the button that ended it.
        std::function<int()> runServerConfig;
        // Starts the updater on the staged program; false when it cannot be started.
        std::function<bool()> startUpdater;
        // Ends the program at once with the exit code (no shutdown steps).
        std::function<void(int)> exitProcess;
        // The program's own version stamp, "a.b.c.d".
        std::string strOwnVersion;
    };

    CDlgSocketClient(Hooks hooks, ui::WorkRunner& runner, QObject* parent = nullptr);
    ~CDlgSocketClient() override;

    CDataChannel& Channel() { return m_channel; }
    const std::string& OwnVersion() const { return m_hooks.strOwnVersion; }
    // Starts the first connect attempt.
    void OnInitDialog();
    // Closes the connection and connects again to the application's current address.
    void Reconnect();
    // Time between retries (tests shorten it).
    void SetRetryPeriod(int ms) { m_retryPeriodMs = ms; }

    ui::WorkRunner& Runner() override { return m_runner; }
    void OnServerConnected() override;
    void OnServerConnectFailed() override;
    void OnServerDisconnected() override;
    void OnTimer();

    bool m_bEverConnected = false;
    int m_nRetry = 0;
    // After Cancel in the address dialog, retries run by the timer without the dialog.
    bool m_bAddressDeclined = false;

private:
    void ShowRetry();
    void RunUpdateHandOver();

    Hooks m_hooks;
    ui::WorkRunner& m_runner;
    CDataChannel m_channel;
    QTimer m_timer;
    int m_retryPeriodMs = kRetryPeriodMs;
};
