#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/DbSettingsFields.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The SQL Server connection of the local SQL Server mode: server, database (shown, not changed), user
// and password. Test and OK try the typed values on a connection of their own; OK then copies them into
// the application, stores them (the password enciphered) and, when the application's database is not
// open yet (at start-up), opens it with them.
class CDlgDbSettings : public CSkinDialog, public DbSettingsFields {
public:
    explicit CDlgDbSettings(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgDbSettings() override;

    void OnTestConnection();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The values are tried as the application connects (through its services when it has them).
    Connector TrialConnector() const;

    CVELMApp& m_app;
};
