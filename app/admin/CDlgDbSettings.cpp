/*
 * Edits the SQL Server login and puts it to use only after a trial connection with it has
 * succeeded. The values are copied from the application into the dialog's own members, and go back
 * to the application late in OnOK. That method keeps a fixed order: check the texts, try them,
 * encipher the password, write the settings, update the application, connect. A step that fails
 * returns with the dialog still open, and before the writing starts OnOK has changed neither the
 * settings nor the application's values.
 */
#include "app/admin/CDlgDbSettings.h"

#include "app/dialogs/StorableInput.h"
#include "app/admin/AdminTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CAdoDatabase.h"

#include <optional>

CDlgDbSettings::CDlgDbSettings(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_DLG_DB_SETTINGS, parent),
      DbSettingsFields(*this, {IDC_DB_SERVER, IDC_DB_NAME, IDC_DB_USER, IDC_DB_PASSWORD, IDC_DB_TEST}), m_app(app) {
    RegisterAdminTemplates();
    m_strCaption = "数据库连接设置...";
}

CDlgDbSettings::~CDlgDbSettings() = default;

bool CDlgDbSettings::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    // The dialog works on copies, so a cancelled edit leaves the application's values alone.
    m_strServerName = m_app.m_strServerName;
    m_strDBName = m_app.m_strDBName;
    m_strDBUserName = m_app.m_strDBUserName;
    m_strDBPassword = m_app.m_strDBPassword;
    AttachFields([this] { OnTestConnection(); });
    return true;
}

// Without services the result is an empty function, so a caller must not assume that there is
// something to call.
DbSettingsFields::Connector CDlgDbSettings::TrialConnector() const {
    shell::StartupServices* services = m_app.Services();
    if (services == nullptr) {
        return {};
    }
    // The program's services outlive a trial that was given up; the dialog may not.
    return [services](CAdoDatabase& db, const std::string& server, const std::string& database, const std::string& user,
                      const std::string& password) {
        return services->ConnectDatabase(db, kDbSqlServer, server, database, user, password);
    };
}

void CDlgDbSettings::OnTestConnection() {
    // The database is shown, not changed.
    TestFields(false, TrialConnector());
}

void CDlgDbSettings::OnOK() {
    // The settings hold these texts enciphered from GBK.
    if (!CheckStorableInput(*this, {{IDC_DB_SERVER, "服务器IP"}, {IDC_DB_USER, "用户名"}, {IDC_DB_PASSWORD, "密码"}})) {
        return;
    }
    // The typed texts must be in the members before the trial, because the steps below encipher,
    // write and copy the members.
    ReadFields(false);
    if (!TryFields(TrialConnector())) {
        ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
        return;
    }
    std::string stored;
    // An empty password skips the cipher and is written as an empty text.
    if (!m_strDBPassword.empty()) {
        const std::optional<std::string> cipher =
            Encrypt_TextEncrypt(m_strDBPassword, crypto::BuiltInSecret(crypto::Secret::TextKey));
        // A password is never stored in the clear.
        if (!cipher || *cipher == m_strDBPassword) {
            ui::MessageBox(kNotEnciphered, "提示", ui::MB_ICONERROR);
            return;
        }
        stored = *cipher;
    }
    // The && stops at the first write that fails, so the names after it are not written. The
    // database name is not among them, as this dialog does not change it.
    const bool written = m_app.WriteProfileString(shell::kSettings, shell::kServerName, m_strServerName) &&
                         m_app.WriteProfileString(shell::kSettings, shell::kDBUserName, m_strDBUserName) &&
                         m_app.WriteProfileString(shell::kSettings, shell::kDBPassword, stored);
    if (!m_app.SettingsWritten(written)) {
        return;
    }
    m_app.m_strServerName = m_strServerName;
    m_app.m_strDBName = m_strDBName;
    m_app.m_strDBUserName = m_strDBUserName;
    m_app.m_strDBPassword = m_strDBPassword;
    // A database that is already open keeps its present connection. When the opening fails here,
    // the settings and the application already hold the new values, and the dialog stays open for
    // another try.
    if (!m_app.m_adoDatabase.IsOpen()) {
        const bool opened = m_app.Services() != nullptr
                                ? m_app.Services()->ConnectDatabase(m_app.m_adoDatabase, kDbSqlServer, m_strServerName,
                                                                    m_strDBName, m_strDBUserName, m_strDBPassword)
                                : m_app.m_adoDatabase.Connect(kDbSqlServer, m_strServerName, m_strDBName,
                                                              m_strDBUserName, m_strDBPassword);
        if (!opened) {
            ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
            return;
        }
    }
    CSkinDialog::OnOK();
}
