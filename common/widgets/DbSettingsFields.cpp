#include "common/widgets/DbSettingsFields.h"

#include "common/db/CAdoDatabase.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/core/MessageBox.h"

void DbSettingsFields::AttachFields(std::function<void()> onTest) {
    m_dialog.SubclassDlgItem(ui::IDOK, &m_btnOK);
    m_dialog.SubclassDlgItem(ui::IDCANCEL, &m_btnCancel);
    m_dialog.SubclassDlgItem(m_ids.test, &m_btnTest);
    m_dialog.OnCommandId(m_ids.test, std::move(onTest));
    m_dialog.SetDlgItemText(m_ids.server, m_strServerName);
    m_dialog.SetDlgItemText(m_ids.database, m_strDBName);
    m_dialog.SetDlgItemText(m_ids.user, m_strDBUserName);
    m_dialog.SetDlgItemText(m_ids.password, m_strDBPassword);
}

void DbSettingsFields::ReadFields(bool withDatabase) {
    m_strServerName = m_dialog.GetDlgItemText(m_ids.server);
    if (withDatabase) {
        m_strDBName = m_dialog.GetDlgItemText(m_ids.database);
    }
    m_strDBUserName = m_dialog.GetDlgItemText(m_ids.user);
    m_strDBPassword = m_dialog.GetDlgItemText(m_ids.password);
}

bool DbSettingsFields::TryFields(const Connector& connector) const {
    CAdoDatabase trial;
    const bool connected =
        connector ? connector(trial, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword)
                  : trial.Connect(kDbSqlServer, m_strServerName, m_strDBName, m_strDBUserName, m_strDBPassword);
    trial.Close();
    return connected;
}

void DbSettingsFields::TestFields(bool withDatabase, const Connector& connector) {
    ReadFields(withDatabase);
    if (TryFields(connector)) {
        ui::MessageBox(kTestPassed, "提示", ui::MB_ICONINFORMATION);
    } else {
        ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
    }
}
