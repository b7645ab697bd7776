#include "server/window/CDlgServerDbSettings.h"

#include "common/db/CAdoDatabase.h"
#include "server/ServiceConfig.h"
#include "server/window/ServerTemplates.h"

namespace {

CDlgServerDbSettings::Connector& TheConnector() {
    static CDlgServerDbSettings::Connector connector;
    return connector;
}

} // namespace

void CDlgServerDbSettings::SetConnector(Connector connector) {
    TheConnector() = std::move(connector);
}

CDlgServerDbSettings::CDlgServerDbSettings(QWidget* owner, sys::SettingsStore* settings)
    : ui::Dialog(IDD_SERVER_DB_SETTINGS, owner), m_pSettings(settings) {
    RegisterServerTemplates();
}

CDlgServerDbSettings::~CDlgServerDbSettings() = default;

bool CDlgServerDbSettings::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_SERVER_TEST, &m_btnTest);
    OnCommandId(IDC_SERVER_TEST, [this] { OnTestConnection(); });
    SetDlgItemText(IDC_SERVER_NAME, m_strServerName);
    SetDlgItemText(IDC_SERVER_DB_NAME, m_strDBName);
    SetDlgItemText(IDC_SERVER_USER, m_strDBUserName);
    SetDlgItemText(IDC_SERVER_PASSWORD, m_strDBPassword);
    return true;
}

void CDlgServerDbSettings::DoDataExchange() {
    m_strServerName = GetDlgItemText(IDC_SERVER_NAME);
    m_strDBName = GetDlgItemText(IDC_SERVER_DB_NAME);
    m_strDBUserName = GetDlgItemText(IDC_SERVER_USER);
    m_strDBPassword = GetDlgItemText(IDC_SERVER_PASSWORD);
}

bool CDlgServerDbSettings::TryConnection() {
    CAdoDatabase trial;
    const bool connected =
        TheConnector() ? TheConnector()(trial, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword)
                       : trial.Connect(kDbSqlServer, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword);
    trial.Close();
    return connected;
}

void CDlgServerDbSettings::OnTestConnection() {
    DoDataExchange();
    if (TryConnection()) {
        ui::MessageBox(kTestPassed, "提示", ui::MB_ICONINFORMATION);
    } else {
        ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
    }
}

void CDlgServerDbSettings::OnOK() {
    DoDataExchange();
    if (!TryConnection()) {
        ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
        return;
    }
    if (m_pSettings != nullptr) {
        service::ServiceConfig config;
        config.strServerName = m_strServerName;
        config.strDBName = m_strDBName;
        config.strDBUserName = m_strDBUserName;
        config.strDBPassword = m_strDBPassword;
        if (!service::StoreDatabaseSettings(*m_pSettings, config)) {
            ui::MessageBox(kNotEnciphered, "提示", ui::MB_ICONERROR);
            return;
        }
    }
    ui::Dialog::OnOK();
}
