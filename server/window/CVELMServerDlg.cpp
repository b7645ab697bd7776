/*
 * Runs the data service behind a window that starts listening as soon as it is initialised.
 * OnStartService is a toggle on m_bRunning: a start passes the address and the database values to
 * the channel, a pause stops it in the background and finishes in a callback. The database values
 * live in the window's members, where the settings dialog changes them, and reach the channel at
 * the next start. Closing the window only hides it, while the exit button, OK and Cancel lead to
 * EndService.
 */
#include "server/window/CVELMServerDlg.h"

#include "platform/net/Socket.h"
#include "platform/sys/SettingsStore.h"
#include "server/ServiceSetup.h"
#include "server/window/CDlgServerAbout.h"
#include "server/window/CDlgServerDbSettings.h"
#include "server/window/ServerIcon.h"
#include "server/window/ServerTemplates.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr const char* kAboutItem = "关于 VELMServer(&A)...";

} // namespace

CVELMServerDlg::CVELMServerDlg(Startup startup) : ui::Dialog(IDD_SERVER_MAIN), m_startup(std::move(startup)) {
    RegisterServerTemplates();
}

CVELMServerDlg::~CVELMServerDlg() {
    // Stops the channel even if the window goes without having passed through OnDestroy.
    m_channel.StopListen();
}

bool CVELMServerDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_icon = ServerIcon();
    setWindowIcon(m_icon);
    const service::ServiceConfig& config = m_startup.config;
    // The command line wins over the settings, and the machine's own address is looked up only if
    // the result is empty.
    std::string ip = m_startup.address.value_or(config.strServerIP);
    if (ip.empty()) {
        ip = CDataChannel::GetLocalIp();
    }
    SetDlgItemText(IDC_LISTEN_IP, ip);
    // A port of 0 from the command line is kept, as value_or asks whether a value is present, not
    // whether it is zero.
    m_iPort = m_startup.port.value_or(config.iServerPort);
    SetDlgItemInt(IDC_LISTEN_PORT, m_iPort);
    SubclassDlgItem(IDC_REFRESH_IP, &m_btnRefresh);
    SubclassDlgItem(IDC_START_SERVICE, &m_btnStart);
    SubclassDlgItem(IDC_CONNECTION_SETTINGS, &m_btnSettings);
    SubclassDlgItem(IDC_EXIT_SERVICE, &m_btnExit);
    OnCommandId(IDC_START_SERVICE, [this] { OnStartService(); });
    OnCommandId(IDC_CONNECTION_SETTINGS, [this] { OnConnectionSettings(); });
    OnCommandId(IDC_EXIT_SERVICE, [this] { OnExitService(); });
    OnCommandId(IDC_REFRESH_IP, [this] { OnRefreshIp(); });

    m_strServerName = config.strServerName;
    m_strDBName = config.strDBName;
    m_strDBUserName = config.strDBUserName;
    m_strDBPassword = config.strDBPassword;
    m_strAccessDbName = config.strAccessDbName;
    m_iDbKind = config.iDbKind;
    // For a database kind other than 1 the connection dialog cannot be opened from this window.
    if (m_iDbKind != 1) {
        if (QWidget* settings = GetDlgItem(IDC_CONNECTION_SETTINGS)) {
            settings->hide();
        }
    }
    // Must come before OnStartService below, which opens the channel with this configuration.
    service::ConfigureChannel(m_channel, config, m_startup.strProgramFolder);
    AddTrayIcon();
    OnStartService();
    return true;
}

void CVELMServerDlg::AddTrayIcon() {
    // Made even where there is no notification area, because contextMenuEvent opens the same menu
    // on the window itself.
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(QString::fromUtf8(kAboutItem), this, [this] { ShowAbout(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    m_tray = std::make_unique<QSystemTrayIcon>(m_icon);
    m_tray->setToolTip(QString::fromUtf8(kTitle));
    // The icon does not take ownership of the menu; m_trayMenu keeps it.
    m_tray->setContextMenu(m_trayMenu.get());
    QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // A right click is left out, since it opens the context menu.
        if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
            OnTrayActivated();
        }
    });
    m_tray->show();
}

void CVELMServerDlg::OnTrayActivated() {
    m_bVisible = true;
    showNormal();
    raise();
    activateWindow();
}

void CVELMServerDlg::HideWindow() {
    m_bVisible = false;
    if (m_tray) {
        hide();
    } else {
        // Without a notification area the window stays reachable from the task bar.
        showMinimized();
    }
}

void CVELMServerDlg::ShowAbout() {
    CDlgServerAbout about(this);
    about.DoModal();
}

std::string CVELMServerDlg::StatusText() const {
    return GetDlgItemText(IDC_SERVICE_STATUS);
}

void CVELMServerDlg::OnStartService() {
    if (m_channel.IsStopping()) {
        return; // the button comes back once the stop is over
    }
    if (m_bRunning) {
        // The running statements are interrupted and the waiting requests answered while the window goes on;
        // the window is told when the database is closed.
        m_bRunning = false;
        // Stays disabled until the callback below, so a click cannot ask for a start while the
        // channel is still closing.
        EnableDlgItem(IDC_START_SERVICE, false);
        SetDlgItemText(IDC_SERVICE_STATUS, kStopping);
        m_channel.BeginStopListen([this] {
            for (int id : {IDC_LISTEN_IP, IDC_REFRESH_IP, IDC_LISTEN_PORT}) {
                EnableDlgItem(id, true);
            }
            SetDlgItemText(IDC_SERVICE_STATUS, kPaused);
            service::Log(kPaused);
            SetDlgItemText(IDC_START_SERVICE, "启动服务");
            EnableDlgItem(IDC_START_SERVICE, true);
        });
        return;
    }
    for (int id : {IDC_LISTEN_IP, IDC_REFRESH_IP, IDC_LISTEN_PORT}) {
        EnableDlgItem(id, false);
    }
    SetDlgItemText(IDC_SERVICE_STATUS, kStarting);
    m_bRunning = true;
    const std::string ip = GetDlgItemText(IDC_LISTEN_IP);
    bool portRead = false;
    const int port = GetDlgItemInt(IDC_LISTEN_PORT, &portRead);
    // A port that is unreadable or outside 0 to 65535 is dropped for the previous one: with
    // m_iPort at 9000, a typed 70000 turns back into 9000 in the field.
    m_iPort = portRead && port >= 0 && port <= 65535 ? port : m_iPort;
    SetDlgItemInt(IDC_LISTEN_PORT, m_iPort);
    // Addresses given on the command line are for this run only.
    if (m_startup.settings != nullptr && !m_startup.address && !m_startup.port) {
        if (!service::StoreListenAddress(*m_startup.settings, ip, m_iPort)) {
            // The service starts all the same; only the next start does not find this address.
            service::Log("cannot store the listening address in " + m_startup.settings->FilePath());
        }
    }
    // Passed on at every start, which is how values changed in the connection dialog take effect.
    m_channel.SetDatabaseParams(m_iDbKind, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword,
                                m_strAccessDbName);
    // The address is checked first, so StartListen is not called with text that is not IPv4.
    if (net::IsIpv4Address(ip) && m_channel.StartListen(ip, m_iPort)) {
        SetDlgItemText(IDC_SERVICE_STATUS, kListening);
        // The system has picked a free port, say 41234. The field shows it and is read again at
        // the next start, so a pause and restart asks for 41234, not 0.
        if (m_iPort == 0) {
            SetDlgItemInt(IDC_LISTEN_PORT, m_channel.ListenPort());
        }
    } else {
        if (!net::IsIpv4Address(ip)) {
            // The channel was not asked to listen, so the reason shown below is set here.
            m_channel.m_strStatus = "IP地址不正确！";
        }
        SetDlgItemText(IDC_SERVICE_STATUS, std::string(kListenFailed) + m_channel.m_strStatus);
    }
    // After a failed start the window stays started: the next click pauses and tidies up.
    SetDlgItemText(IDC_START_SERVICE, "暂停服务");
}

void CVELMServerDlg::OnRefreshIp() {
    SetDlgItemText(IDC_LISTEN_IP, CDataChannel::GetLocalIp());
}

void CVELMServerDlg::OnConnectionSettings() {
    CDlgServerDbSettings settings(this, m_startup.settings);
    settings.m_strServerName = m_strServerName;
    settings.m_strDBName = m_strDBName;
    settings.m_strDBUserName = m_strDBUserName;
    settings.m_strDBPassword = m_strDBPassword;
    // Any other way out of the dialog leaves the window's values as they were.
    if (settings.DoModal() != ui::IDOK) {
        return;
    }
    // The values take effect at the next start of the service.
    m_strServerName = settings.m_strServerName;
    m_strDBName = settings.m_strDBName;
    m_strDBUserName = settings.m_strDBUserName;
    m_strDBPassword = settings.m_strDBPassword;
}

void CVELMServerDlg::OnExitService() {
    // No is the default button, so a stray Enter does not end the service.
    if (ui::MessageBox(kExitQuestion, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES) {
        EndService();
    }
}

void CVELMServerDlg::OnOK() {
    EndService();
}

void CVELMServerDlg::OnCancel() {
    EndService();
}

void CVELMServerDlg::EndService() {
    // The stop runs on after this method returns, and another Enter or Escape meanwhile must not
    // begin a second one.
    if (m_bEnded) {
        return;
    }
    m_bEnded = true;
    // The window goes at once; the program ends once the service has stopped (its statements interrupted,
    // its clients answered, its database closed).
    hide();
    if (m_tray) {
        m_tray->hide();
    }
    // The window is destroyed first and onEnd called last. DestroyWindow must leave this object
    // alive, since m_startup is read after it.
    m_channel.BeginStopListen([this] {
        DestroyWindow();
        if (m_startup.onEnd) {
            m_startup.onEnd();
        }
    });
}

void CVELMServerDlg::OnDestroy() {
    m_channel.StopListen();
    if (m_tray) {
        m_tray->hide();
    }
    m_tray.reset();
    ui::Dialog::OnDestroy();
}

void CVELMServerDlg::closeEvent(QCloseEvent* event) {
    // The caption's close button hides the window; the service goes on.
    event->ignore();
    // While the service is ending the window is already hidden; without a notification icon
    // HideWindow would bring it back minimised.
    if (!m_bEnded) {
        HideWindow();
    }
}

void CVELMServerDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_trayMenu->popup(event->globalPos());
}
