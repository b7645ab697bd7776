#pragma once

#include "common/widgets/DbSettingsFields.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace sys {
class SettingsStore;
}

// The data service's SQL Server connection: server, database, user and password. Test and OK try the
// typed values on a connection of their own; OK then stores them (the password enciphered) and hands
// them to the main window, which uses them at the next start of the service.
class CDlgServerDbSettings : public ui::Dialog, public DbSettingsFields {
public:
    static constexpr const char* kSettingsNotWritten = "设置保存失败！无法写入配置文件：";

    // How the typed values are tried; tests put in their own.
    static void SetConnector(Connector connector);

    CDlgServerDbSettings(QWidget* owner, sys::SettingsStore* settings);
    ~CDlgServerDbSettings() override;

    void OnTestConnection();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    sys::SettingsStore* m_pSettings;
};
