/*
 * Keeps the data channel connected and reacts to what it reports. OnInitDialog starts the first
 * attempt; the channel then calls OnServerConnected, OnServerConnectFailed or
 * OnServerDisconnected. A failure leads to the address dialog or to the timer, whose OnTimer tries
 * again, so the attempts form a loop until one succeeds. The first success of a run also looks for
 * a program update.
 */
#include "net/client/CDlgSocketClient.h"

#include "platform/ui/core/MessageBox.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr int kIdOk = 1;

} // namespace

CDlgSocketClient::CDlgSocketClient(Hooks hooks, ui::WorkRunner& runner, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_runner(runner) {
    // Each failed attempt starts the timer anew, so no second attempt falls due while one is still
    // under way.
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CDlgSocketClient::~CDlgSocketClient() {
    // Stopped first, so that no OnTimer can connect again while the channel is being taken down.
    m_timer.stop();
    m_channel.Disconnect();
    m_channel.StopConnectThread();
}

void CDlgSocketClient::OnInitDialog() {
    const auto [ip, port] = m_hooks.address ? m_hooks.address() : std::pair<std::string, int>{};
    m_channel.Connect(*this, ip, port);
}

void CDlgSocketClient::Reconnect() {
    m_channel.Disconnect();
    const auto [ip, port] = m_hooks.address ? m_hooks.address() : std::pair<std::string, int>{};
    m_channel.Connect(*this, ip, port);
}

void CDlgSocketClient::ShowRetry() {
    if (m_hooks.hasMainFrame && m_hooks.hasMainFrame() && m_hooks.setStatusText) {
        m_hooks.setStatusText(" 服务器连接失败，正在第" + std::to_string(m_nRetry) + "次重试... ");
    }
}

void CDlgSocketClient::OnServerConnected() {
    m_timer.stop();
    // Later connections only refresh the status pane; the login inputs and the update belong to
    // the first.
    if (m_bEverConnected) {
        if (m_hooks.setStatusText && m_hooks.hasMainFrame && m_hooks.hasMainFrame()) {
            m_hooks.setStatusText(kReconnected);
        }
        if (m_hooks.runFrameStatusTimer) {
            m_hooks.runFrameStatusTimer(true);
        }
        return;
    }
    m_bEverConnected = true;
    if (m_hooks.enableLoginInputs) {
        m_hooks.enableLoginInputs();
    }
    RunUpdateHandOver();
}

void CDlgSocketClient::RunUpdateHandOver() {
    // The offer, its check and its staging wait under one wait window; the waits inside serve under it.
    bool staged = false;
    // The result is read right after Run, so this relies on Run returning only when the work is
    // done.
    m_runner.Run(kUpdateWait, false,
                 [&](ui::WorkMonitor&) { staged = m_channel.RequestUpdate(m_hooks.strOwnVersion); });
    if (!staged) {
        // An empty refusal text means there is nothing to tell, and the program goes on.
        if (!m_channel.UpdateRefusal().empty()) {
            ui::MessageBox(m_channel.UpdateRefusal(), "提示", ui::MB_ICONERROR);
        }
        return;
    }
    if (m_hooks.startUpdater && m_hooks.startUpdater()) {
        m_channel.Disconnect();
        if (m_hooks.exitProcess) {
            m_hooks.exitProcess(0);
        }
        return;
    }
    // Nothing stays staged that no updater will take.
    std::error_code error;
    std::filesystem::remove(m_channel.UpdateTargetPath(), error);
    ui::MessageBox(kUpdaterFailed, "提示", ui::MB_ICONERROR);
}

void CDlgSocketClient::OnServerConnectFailed() {
    if (m_bEverConnected || m_bAddressDeclined) {
        m_timer.start(m_retryPeriodMs);
        return;
    }
    // A missing hook answers 0, which counts as Cancel.
    const int answer = m_hooks.runServerConfig ? m_hooks.runServerConfig() : 0;
    if (answer != kIdOk) {
        // Cancel: the attempts go on every few seconds without asking again.
        m_bAddressDeclined = true;
        m_timer.start(m_retryPeriodMs);
        return;
    }
    Reconnect();
}

void CDlgSocketClient::OnServerDisconnected() {
    // Without a main frame nothing is shown and no new attempt is made from here.
    if (!m_hooks.hasMainFrame || !m_hooks.hasMainFrame()) {
        return;
    }
    if (m_hooks.runFrameStatusTimer) {
        m_hooks.runFrameStatusTimer(false);
    }
    // A new loss counts from 1; OnTimer raises the number before showing it, so the next text says
    // 2.
    m_nRetry = 1;
    ShowRetry();
    Reconnect();
}

void CDlgSocketClient::OnTimer() {
    ++m_nRetry;
    ShowRetry();
    Reconnect();
}
