#include "server/window/CDlgServerDbSettings.h"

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
    : ui::Dialog(IDD_SERVER_DB_SETTINGS, owner),
      DbSettingsFields(*this,
                       {IDC_SERVER_NAME, IDC_SERVER_DB_NAME, IDC_SERVER_USER, IDC_SERVER_PASSWORD, IDC_SERVER_TEST}),
      m_pSettings(settings) {
    RegisterServerTemplates();
}

CDlgServerDbSettings::~CDlgServerDbSettings() = default;

bool CDlgServerDbSettings::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    AttachFields([this] { OnTestConnection(); });
    return true;
}

void CDlgServerDbSettings::OnTestConnection() {
    TestFields(true, TheConnector());
}

void CDlgServerDbSettings::OnOK() {
    ReadFields(true);
    if (!TryFields(TheConnector())) {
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
