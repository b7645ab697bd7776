#include "common/widgets/DbSettingsFields.h"

#include "common/db/CAdoDatabase.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OffWindowThread.h"
#include "platform/ui/core/MessageBox.h"

#include <QApplication>

#include <atomic>
#include <memory>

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

bool DbSettingsFields::TryFields(const Connector& connector) {
    // A server that does not answer holds the trial for the driver's whole login time-out: it runs on a thread
    // of its own with copies of the values, and the dialog keeps painting and takes no input meanwhile.
    auto connected = std::make_shared<std::atomic<bool>>(false);
    auto trial = [connected, connector, server = m_strServerName, database = m_strDBName, user = m_strDBUserName,
                  password = m_strDBPassword] {
        CAdoDatabase db;
        *connected = connector ? connector(db, server, database, user, password)
                               : db.Connect(kDbSqlServer, server, database, user, password);
        db.Close();
    };
    const bool wasEnabled = m_dialog.isEnabled();
    m_dialog.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ended = ui::RunOffWindowThread(std::move(trial), kTrialBound);
    QApplication::restoreOverrideCursor();
    m_dialog.setEnabled(wasEnabled);
    // A trial still going after the bound counts as failed; it ends by itself.
    return ended && connected->load();
}

void DbSettingsFields::TestFields(bool withDatabase, const Connector& connector) {
    ReadFields(withDatabase);
    if (TryFields(connector)) {
        ui::MessageBox(kTestPassed, "提示", ui::MB_ICONINFORMATION);
    } else {
        ui::MessageBox(kConnectFailed, "提示", ui::MB_ICONERROR);
    }
}
