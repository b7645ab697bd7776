#pragma once

#include "common/widgets/CSkinButton.h"
#include "net/channel/CDataChannel.h"
#include "platform/ui/Dialog.h"
#include "server/ServiceConfig.h"

#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSystemTrayIcon;
class QMenu;

namespace sys {
class SettingsStore;
}

// The data service's main window: the listening address and port, the service state and the buttons to
// start or pause it, to set the SQL Server connection and to end the service. It hides at start and lives
// in the notification area (minimised where the desktop has none); closing it hides it again. Enter and
// Escape end the service.
class CVELMServerDlg : public ui::Dialog {
public:
    static constexpr const char* kTitle = "数据服务V3.0";
    static constexpr const char* kListening = "监听成功！";
    static constexpr const char* kListenFailed = "监听失败！";
    static constexpr const char* kPaused = "已经暂停服务！";
    static constexpr const char* kStopping = "正在停止服务...";
    static constexpr const char* kStarting = "开始启动监听...";
    static constexpr const char* kExitQuestion = "确认要退出服务吗？";

    struct Startup {
        sys::SettingsStore* settings = nullptr;
        std::string strProgramFolder;
        service::ServiceConfig config;
        // Given on the command line: used instead of the settings and not stored.
        std::optional<std::string> address;
        std::optional<int> port;
        // Called when the service ends (the program ends with it).
        std::function<void()> onEnd;
    };

    explicit CVELMServerDlg(Startup startup);
    ~CVELMServerDlg() override;

    void OnStartService();
    void OnConnectionSettings();
    void OnExitService();
    void OnRefreshIp();
    // A click or double click on the notification icon shows the window again.
    void OnTrayActivated();
    void ShowAbout();
    void HideWindow();

    CDataChannel& Channel() { return m_channel; }
    std::string StatusText() const;
    bool HasTrayIcon() const { return m_tray != nullptr; }
    QMenu* TrayMenu() const { return m_trayMenu.get(); }

    int m_iPort = service::kDefaultPort;
    bool m_bVisible = false;
    bool m_bRunning = false;
    int m_iDbKind = 3;
    std::string m_strServerName;
    std::string m_strDBName;
    std::string m_strDBUserName;
    std::string m_strDBPassword;
    std::string m_strAccessDbName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddTrayIcon();
    void EndService();

    Startup m_startup;
    CDataChannel m_channel;
    CSkinButton m_btnStart;
    CSkinButton m_btnSettings;
    CSkinButton m_btnExit;
    CSkinButton m_btnRefresh;
    QIcon m_icon;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_trayMenu;
    bool m_bEnded = false;
};
