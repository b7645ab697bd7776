#pragma once

#include "app/shell/StartupExtensions.h"
#include "app/shell/StartupServices.h"

#include <QPointer>
#include <memory>

class QWidget;

namespace sys {
class SingleInstance;
}

namespace shell {

// The start-up services of the running program: the user's settings file, the program folder of the
// executable, the per-user single instance, the resource module Drapnel, the database through the data
// components, and the real dialogs and windows, those of the later subsystems from the table it is handed.
class DesktopStartupServices : public StartupServices {
public:
    DesktopStartupServices(std::vector<std::string> arguments, StartupExtensions extensions);
    ~DesktopStartupServices() override;

    void PrepareDesktop() override;
    std::string ProgramFolder() override;
    sys::SettingsStore& Settings() override;
    std::vector<std::string> Arguments() override { return m_arguments; }
    bool AcquireSingleInstance(CVELMApp& app) override;
    void ReleaseSingleInstance() override;
    std::string TempFolder() override;
    std::unique_ptr<gdi::ResourceModule> LoadResourceModule(const std::string& programFolder,
                                                            std::string& error) override;
    void RemoveLeftovers() override;
    int RunLogin(CVELMApp& app) override;
    int RunDbSettings(CVELMApp& app) override;
    int RunServerConfig(CVELMApp& app) override;
    int RunOfflinePassword(CVELMApp& app) override;
    void RunArchiveWindow(CVELMApp& app) override;
    CDataAccess* CreateSocketClient(CVELMApp& app) override;
    void DestroySocketClient(CVELMApp& app) override;
    bool CreateMainWindow(CVELMApp& app, const std::string& documentFile) override;
    void RaiseRunningWindow(CVELMApp& app) override;

protected:
    std::string DoDecryptDataFile(const std::string& path, const std::string& password) override;
    bool DoConnectDatabase(CAdoDatabase& db, int kind, const std::string& source, const std::string& catalog,
                           const std::string& user, const std::string& password) override;
    std::string DoUpgradeSchema(CVELMApp& app) override;

private:
    std::vector<std::string> m_arguments;
    StartupExtensions m_extensions;
    std::unique_ptr<sys::SettingsStore> m_settings;
    std::unique_ptr<sys::SingleInstance> m_instance;
    QPointer<QWidget> m_mainWindow;
    bool m_bDesktopPrepared = false;
};

} // namespace shell
