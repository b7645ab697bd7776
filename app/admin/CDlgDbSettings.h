#pragma once

#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The SQL Server connection of the local SQL Server mode: server, database (shown, not changed), user
// and password. Test and OK try the typed values on a connection of their own; OK then copies them into
// the application, stores them (the password enciphered) and, when the application's database is not
// open yet (at start-up), opens it with them.
class CDlgDbSettings : public CSkinDialog {
public:
    static constexpr const char* kTestPassed = "测试连接数据库成功！";
    static constexpr const char* kConnectFailed = "连接数据库失败！请检查数据库连接设置是否正确！";
    static constexpr const char* kNotEnciphered = "密码无法加密，数据库连接设置没有保存！";

    explicit CDlgDbSettings(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgDbSettings() override;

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
    // A connection of its own on the typed values, closed again.
    bool TryConnection();

    CVELMApp& m_app;
};
