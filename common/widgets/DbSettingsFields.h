#pragma once

#include "common/widgets/CSkinButton.h"

#include <chrono>
#include <functional>
#include <string>

class CAdoDatabase;

namespace ui {
class Dialog;
}

// What the program's and the data service's database-settings dialogs share: the SQL Server connection's
// server, database, user and password, their edit fields, the buttons, and the trial of the typed values
// on a connection of its own. Each dialog keeps where the values come from and where OK stores them.
class DbSettingsFields {
public:
    static constexpr const char* kTestPassed = "测试连接数据库成功！";
    static constexpr const char* kConnectFailed = "连接数据库失败！请检查数据库连接设置是否正确！";
    static constexpr const char* kNotEnciphered = "密码无法加密，数据库连接设置没有保存！";
    // The longest the dialog waits for a trial: the driver's login time-out (15 s) with headroom.
    static constexpr std::chrono::milliseconds kTrialBound{20000};

    using Connector = std::function<bool(CAdoDatabase& db, const std::string& server, const std::string& database,
                                         const std::string& user, const std::string& password)>;

    // The dialog's edit fields and test button.
    struct Ids {
        int server;
        int database;
        int user;
        int password;
        int test;
    };

    std::string m_strServerName;
    std::string m_strDBName;
    std::string m_strDBUserName;
    std::string m_strDBPassword;
    CSkinButton m_btnTest;
    CSkinButton m_btnOK;
    CSkinButton m_btnCancel;

protected:
    DbSettingsFields(ui::Dialog& dialog, Ids ids) : m_dialog(dialog), m_ids(ids) {}
    ~DbSettingsFields() = default;
    DbSettingsFields(const DbSettingsFields&) = delete;
    DbSettingsFields& operator=(const DbSettingsFields&) = delete;

    // Takes the buttons, lets the test button run onTest and shows the values in the fields.
    void AttachFields(std::function<void()> onTest);
    // Takes the typed values; the database name only where the dialog lets it be changed.
    void ReadFields(bool withDatabase);
    // Whether the values connect, on a connection of their own (through the connector when one is given)
    // that is closed again. The trial runs off the window thread and is given up after kTrialBound; the
    // connector must then stay usable from the trial's thread until the trial ends.
    bool TryFields(const Connector& connector);
    // Reads the fields and tells the user whether they connect.
    void TestFields(bool withDatabase, const Connector& connector);

private:
    ui::Dialog& m_dialog;
    Ids m_ids;
};
