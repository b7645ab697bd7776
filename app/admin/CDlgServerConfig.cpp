#include "app/admin/CDlgServerConfig.h"

#include "app/admin/AdminTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/ServiceAddress.h"
#include "app/shell/SettingNames.h"
#include "net/client/CDlgSocketClient.h"
#include "platform/net/Addresses.h"

#include <QLabel>
#include <QWidget>

std::string CDlgServerConfig::ConnectFailureNote(CVELMApp& app) {
    if (app.m_bSocketMode == 0 || app.m_pSocketClient == nullptr || app.m_strSocketIP.empty() ||
        app.m_pSocketClient->Channel().IsConnected()) {
        return {};
    }
    // On the first start no address was given yet: the default one failing is no news to the clerk, who is
    // asked for the address now.
    if (app.GetProfileString(shell::kSettings, shell::kSocketIP, "").empty()) {
        return {};
    }
    const std::string address = app.m_strSocketIP + ":" + std::to_string(app.m_iSocketPort);
    if (!shell::IsHostShape(app.m_strSocketIP)) {
        return "“" + address + "”不是正确的服务器地址，请重新输入！";
    }
    return "连接服务器“" + address + "”失败：找不到该地址，或服务器程序没有启动。请检查服务器IP和端口。";
}

CDlgServerConfig::CDlgServerConfig(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_SERVER_CONFIG, parent), m_app(app) {
    RegisterAdminTemplates();
    m_strCaption = "网络服务器连接配置...";
}

CDlgServerConfig::~CDlgServerConfig() = default;

bool CDlgServerConfig::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    m_strSocketIP = m_app.m_strSocketIP;
    m_iSocketPort = m_app.m_iSocketPort;
    SetDlgItemText(IDC_SERVICE_IP, m_strSocketIP);
    SetDlgItemText(IDC_SERVICE_PORT, std::to_string(m_iSocketPort));
    // Opened again by a connection that failed: the user is told why.
    if (auto* note = GetDlgItemAs<QLabel>(IDC_SERVICE_NOTE)) {
        const std::string text = ConnectFailureNote(m_app);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #c00000;"));
        note->setText(QString::fromStdString(text));
        note->setVisible(!text.empty());
    }
    if (QWidget* ip = GetDlgItem(IDC_SERVICE_IP)) {
        ip->setFocus();
    }
    return true;
}

void CDlgServerConfig::OnOK() {
    const std::string ip = GetDlgItemText(IDC_SERVICE_IP);
    const int port = net::ParsePort(GetDlgItemText(IDC_SERVICE_PORT)).value_or(0);
    // A value that cannot be used is refused here, so that what is stored is always an address.
    if (!shell::IsHostShape(ip)) {
        ui::MessageBox(kBadAddress, "提示", ui::MB_ICONWARNING);
        return;
    }
    if (port == 0) {
        ui::MessageBox(kBadPort, "提示", ui::MB_ICONWARNING);
        return;
    }
    const bool written = m_app.WriteProfileString(shell::kSettings, shell::kSocketIP, ip) &&
                         m_app.WriteProfileInt(shell::kSettings, shell::kSocketPort, port);
    if (!m_app.SettingsWritten(written)) {
        return;
    }
    m_strSocketIP = ip;
    m_iSocketPort = port;
    m_app.m_strSocketIP = ip;
    m_app.m_iSocketPort = port;
    CSkinDialog::OnOK();
}
