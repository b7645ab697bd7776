#pragma once

#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <string>

class CAdoDatabase;

namespace sys {
class SettingsStore;
}

// The data service's SQL Server connection: server, database, user and password. Test and OK try the
// typed values on a connection of their own; OK then stores them (the password enciphered) and hands
// them to the main window, which uses them at the next start of the service.
class CDlgServerDbSettings : public ui::Dialog {
public:
    static constexpr const char* kTestPassed = "测试连接数据库成功！";
    static constexpr const char* kConnectFailed = "连接数据库失败！请检查数据库连接设置是否正确！";
    static constexpr const char* kNotEnciphered = "密码无法加密，数据库连接设置没有保存！";

    using Connector = std::function<bool(CAdoDatabase& db, const std::string& server, const std::string& database,
                                         const std::string& user, const std::string& password)>;
    // How the typed values are tried; tests put in their own.
    static void SetConnector(Connector connector);

    CDlgServerDbSettings(QWidget* owner, sys::SettingsStore* settings);
    ~CDlgServerDbSettings() override;

    void OnTestConnection();

    std::string m_strServerName;
    std::string m_strDBName;
    std::string m_strDBUserName;
    std::string m_strDBPassword;
    CSkinButton m_btnTest;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void DoDataExchange();
    bool TryConnection();

    sys::SettingsStore* m_pSettings;
};
