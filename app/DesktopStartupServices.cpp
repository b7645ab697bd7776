#include "app/DesktopStartupServices.h"

#include "admin/DataFile.h"
#include "app/login/CDlgLogin.h"
#include "app/login/CDlgOfflinePwd.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/DesktopDialogs.h"
#include "app/shell/StartupExtensions.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/system/CFuncSystem.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "platform/sys/SettingsStore.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QMainWindow>

namespace shell {
namespace {

// The name under which the running program is found by a later start.
constexpr const char* kInstanceName = "{84FC2723-41CC-4a53-98CE-AD63E7724983}";

} // namespace

DesktopStartupServices::DesktopStartupServices(std::vector<std::string> arguments, StartupExtensions extensions)
    : m_arguments(std::move(arguments)), m_extensions(std::move(extensions)) {}

DesktopStartupServices::~DesktopStartupServices() {
    // The program's working files end with it; the folder of a program that was killed goes at the next
    // start.
    sys::ReleaseInstanceFolder(sys::kProgramFolderName);
}

void DesktopStartupServices::PrepareDesktop() {
    // A start after a change of user prepares nothing twice.
    if (!m_bDesktopPrepared) {
        PrepareDesktopDialogs();
        m_bDesktopPrepared = true;
    }
}

std::string DesktopStartupServices::ProgramFolder() {
    return sys::ProgramFolder(true);
}

sys::SettingsStore& DesktopStartupServices::Settings() {
    if (!m_settings) {
        m_settings = std::make_unique<sys::SettingsStore>(
            sys::SettingsStore::PathForProgramKey(CVELMApp::kAppTitle, CVELMApp::kAppTitle));
    }
    return *m_settings;
}

bool DesktopStartupServices::AcquireSingleInstance(CVELMApp& app) {
    // The lock and the socket lie in the user's named folder, beside the working folders of the running
    // programs, never in one: emptying a working folder cannot let a second instance in.
    const std::string folder = CFuncSystem::GetTempFolder(sys::kProgramFolderName);
    if (!sys::MakePrivateFolder(folder)) {
        // No lock to share: the start goes on only as far as its working folder, which lies in the same
        // folder and cannot be made either, and ends there saying why.
        return true;
    }
    m_instance = std::make_unique<sys::SingleInstance>(folder, kInstanceName);
    if (!m_instance->Acquire()) {
        m_instance.reset();
        return false;
    }
    m_instance->SetActivationHandler([&app] { app.ActivateRunningInstance(); });
    return true;
}

void DesktopStartupServices::ReleaseSingleInstance() {
    m_instance.reset();
}

std::string DesktopStartupServices::TempFolder() {
    return sys::InstanceFolder(CVELMApp::kAppTitle);
}

std::unique_ptr<gdi::ResourceModule> DesktopStartupServices::LoadResourceModule(const std::string& programFolder,
                                                                                std::string& error) {
    return resources::LoadDrapnel(programFolder, error);
}

void DesktopStartupServices::RemoveLeftovers() {
    admin::RemoveStalePrivateCopies();
    sys::RemoveStalePendingOutputs();
}

std::string DesktopStartupServices::DoDecryptDataFile(const std::string& path, const std::string& password) {
    return Encrypt_FileDecrypt(path, password);
}

bool DesktopStartupServices::DoConnectDatabase(CAdoDatabase& db, int kind, const std::string& source,
                                               const std::string& catalog, const std::string& user,
                                               const std::string& password) {
    return db.Connect(kind, source, catalog, user, password);
}

std::string DesktopStartupServices::DoUpgradeSchema(CVELMApp& app) {
    return app.m_schemaUpgrader.Upgrade(app.m_adoDatabase);
}

int DesktopStartupServices::RunLogin(CVELMApp& app) {
    CDlgLogin login(nullptr, app);
    app.m_pDlgLogin = &login;
    const int result = login.DoModal();
    app.m_pDlgLogin = nullptr;
    return result;
}

int DesktopStartupServices::RunDbSettings(CVELMApp& app) {
    if (m_extensions.runDbSettings) {
        return m_extensions.runDbSettings(app);
    }
    ui::MessageBox("连接数据库失败！", "提示", ui::MB_ICONERROR);
    return ui::IDCANCEL;
}

int DesktopStartupServices::RunServerConfig(CVELMApp& app) {
    return m_extensions.runServerConfig ? m_extensions.runServerConfig(app) : ui::IDCANCEL;
}

int DesktopStartupServices::RunOfflinePassword(CVELMApp& app) {
    CDlgOfflinePwd password(nullptr, app);
    return password.DoModal();
}

void DesktopStartupServices::RunArchiveWindow(CVELMApp& app) {
    if (m_extensions.runArchiveWindow) {
        m_extensions.runArchiveWindow(app);
        return;
    }
    ui::MessageBox("离线档案：" + app.GetCurrentPersonName() + "\r\n此版本尚不能显示档案窗口。", "提示",
                   ui::MB_ICONINFORMATION);
}

CDataAccess* DesktopStartupServices::CreateSocketClient(CVELMApp& app) {
    return m_extensions.createSocketClient ? m_extensions.createSocketClient(app) : nullptr;
}

void DesktopStartupServices::DestroySocketClient(CVELMApp& app) {
    if (m_extensions.destroySocketClient) {
        m_extensions.destroySocketClient(app);
    }
}

bool DesktopStartupServices::CreateMainWindow(CVELMApp& app, const std::string& documentFile) {
    if (m_extensions.createMainWindow) {
        m_mainWindow = m_extensions.createMainWindow(app, documentFile);
        return m_mainWindow != nullptr;
    }
    // Until the main window is part of the program, an empty frame of the program stands in for it.
    auto* frame = new QMainWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(QString::fromUtf8(CVELMApp::kAppTitle));
    frame->showMaximized();
    m_mainWindow = frame;
    return true;
}

void DesktopStartupServices::RaiseRunningWindow(CVELMApp&) {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) {
        window = m_mainWindow;
    }
    if (window == nullptr) {
        return;
    }
    window->showMaximized();
    window->raise();
    window->activateWindow();
}

} // namespace shell
