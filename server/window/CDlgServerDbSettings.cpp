/*
 * Edits, tries and stores the SQL Server connection of the service. Test and OK both try the typed
 * values through one connector shared by all these dialogs. OK goes on to the store and closes the
 * dialog only if both steps succeed, so a caller that gets IDOK can take the values from the
 * members.
 */
#include "server/window/CDlgServerDbSettings.h"

#include "platform/sys/SettingsStore.h"
#include "server/ServiceConfig.h"
#include "server/window/ServerTemplates.h"

namespace {

// Built at first use, so SetConnector works whatever the order in which static objects are
// initialised.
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
    // Without a settings store the values are only tried, and the dialog still closes with OK.
    if (m_pSettings != nullptr) {
        service::ServiceConfig config;
        config.strServerName = m_strServerName;
        config.strDBName = m_strDBName;
        config.strDBUserName = m_strDBUserName;
        config.strDBPassword = m_strDBPassword;
        switch (service::StoreDatabaseSettings(*m_pSettings, config)) {
        case service::StoreOutcome::Stored:
            break;
        // Returning here keeps the dialog open with the typed values, so OK can be pressed again.
        case service::StoreOutcome::NotEnciphered:
            ui::MessageBox(kNotEnciphered, "提示", ui::MB_ICONERROR);
            return;
        case service::StoreOutcome::NotWritten:
            ui::MessageBox(std::string(kSettingsNotWritten) + m_pSettings->FilePath(), "提示", ui::MB_ICONERROR);
            return;
        }
    }
    ui::Dialog::OnOK();
}
