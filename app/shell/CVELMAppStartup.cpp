// The application's start: InitInstance with its temporary folder, artwork, fonts and settings; the database
// it opens is in CVELMAppDatabase.cpp.
#include "app/shell/CVELMApp.h"

#include "app/controls/CAppFonts.h"
#include "app/shell/ServiceAddress.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "app/work/LongWork.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/ini/DeploymentSettings.h"
#include "common/system/CFuncSystem.h"
#include "common/text/CFuncString.h"
#include "forms/hooks/FormServices.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/core/MessageBox.h"

using namespace shell;

namespace {

// The first argument that is not a switch.
std::string FirstFileArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument.front() != '-') {
            return argument;
        }
    }
    return {};
}

std::string ReadDeploymentValue(const std::string& path, const char* key) {
    return deployment::ReadEncipheredValue(path, key);
}

void ApplySecretOverrides(const sys::SettingsStore& settings) {
    for (crypto::Secret secret : crypto::kAllSecrets) {
        const std::string_view name = crypto::SecretSettingName(secret);
        if (settings.HasEntry(kSecrets, name)) {
            crypto::SetSecretOverride(secret, settings.GetProfileString(kSecrets, name));
        }
    }
}

// The text of the start's first steps: no window shows it, the watch of the window thread names them so.
constexpr const char* kPreparingText = "正在启动，请稍候...";

} // namespace

bool CVELMApp::InitInstance() {
    m_bStartFailed = false;
    if (m_pServices == nullptr) {
        return false;
    }
    StartupServices& services = *m_pServices;
    services.PrepareDesktop();
    if (!services.AcquireSingleInstance(*this)) {
        return false;
    }
    m_bOwnsInstance = true;
    if (!PrepareOnWorker()) {
        return false;
    }
    ApplySecretOverrides(services.Settings());
    m_iBJ1Save = GetProfileInt(kSettings, kBJ1Save, 0);
    m_iBJ2Save = GetProfileInt(kSettings, kBJ2Save, 0);
    m_iBJ3Save = GetProfileInt(kSettings, kBJ3Save, 0);
    m_tagPageInfo.iLeftMargin2 = GetProfileInt(kSettings, kLeftMargin, 20);
    m_tagPageInfo.iRightMargin2 = GetProfileInt(kSettings, kRightMargin, 13);
    m_tagPageInfo.iTopMargin2 = GetProfileInt(kSettings, kTopMargin, 13);
    m_tagPageInfo.iBottomMargin2 = GetProfileInt(kSettings, kBottomMargin, 13);

    std::string fileName = FirstFileArgument(services.Arguments());
    if (fileName.find(".vdq") != std::string::npos) {
        return RunOfflineMode(fileName);
    }

    ReadRegistrySettings();
    if (!ReadDeploymentSettings(fileName)) {
        return false;
    }
    m_tagYJCS.YJCS = GetProfileInt(kSettings, kWarningKinds, 0);
    m_tagYJCS.iGZLX = GetProfileInt(kSettings, kSamePostYears, 5);
    m_tagYJCS.iQBCS = GetProfileInt(kSettings, kPetitionCount, 2);
    m_tagXTSZ.iJMXS = GetProfileInt(kSettings, kArchivePageBits, 7);
    if (!OpenDatabase()) {
        return false;
    }
    if (services.RunLogin(*this) != ui::IDOK) {
        return false;
    }
    return services.CreateMainWindow(*this, fileName);
}

bool CVELMApp::Fail(std::string_view message) {
    ui::MessageBox(message, "提示", ui::MB_ICONERROR);
    m_bStartFailed = true;
    return false;
}

bool CVELMApp::PrepareOnWorker() {
    std::string folderProblem;
    bool folderMade = false;
    bool resourcesLoaded = false;
    // Before the fonts are made no window can be drawn: the window thread keeps its event loop (a later start's
    // call, the ending signals) and shows nothing meanwhile.
    LongWork(kPreparingText, LongWork::Window::None).OnWorker([&](ui::WorkMonitor&) {
        m_pServices->RemoveLeftovers();
        folderMade = MakeTempFolder(folderProblem);
        resourcesLoaded = folderMade && LoadResourceModule();
        if (resourcesLoaded) {
            CreateFonts();
        }
    });
    if (!folderMade) {
        // Without a working folder nothing could be saved: the start ends, saying why.
        ui::MessageBox("临时目录创建失败\r\n" + folderProblem, kAppTitle, ui::MB_ICONEXCLAMATION);
        m_bStartFailed = true;
        return false;
    }
    if (!resourcesLoaded) {
        return Fail("资源加载失败！");
    }
    return true;
}

bool CVELMApp::MakeTempFolder(std::string& problem) {
    m_strTempFolder = m_pServices->TempFolder();
    // A folder of that name that is not this user's own and private is never used.
    if (sys::MakePrivateFolder(m_strTempFolder)) {
        return true;
    }
    const std::string folder =
        m_strTempFolder.empty() ? CFuncSystem::GetTempFolder(sys::kProgramFolderName) : m_strTempFolder;
    problem = sys::PrivateFolderProblem(folder);
    m_strTempFolder.clear();
    return false;
}

bool CVELMApp::LoadResourceModule() {
    std::string error;
    m_hResModule = m_pServices->LoadResourceModule(m_pServices->ProgramFolder(), error);
    return m_hResModule != nullptr;
}

void CVELMApp::CreateFonts() {
    m_fontSmall = CAppFonts::Small();
    m_fontSmallBold = CAppFonts::SmallBold();
    m_fontDialog = CAppFonts::Dialog();
    m_fontLarge = CAppFonts::Large();
    m_fontSubtitle = CAppFonts::Subtitle();
    m_fontTitle = CAppFonts::Title();
}

void CVELMApp::ReadRegistrySettings() {
    m_strServerName = GetProfileString(kSettings, kServerName, ".");
    m_strDBUserName = GetProfileString(kSettings, kDBUserName, "sa");
    const std::string stored = GetProfileString(kSettings, kDBPassword, "");
    // A value that is not the library's cipher text is taken as it stands.
    m_strDBPassword =
        stored.empty() ? std::string()
                       : Encrypt_TextDecrypt(stored, crypto::BuiltInSecret(crypto::Secret::TextKey)).value_or(stored);
}

bool CVELMApp::ReadDeploymentSettings(std::string& fileName) {
    const std::string path = m_pServices->ProgramFolder() + kDeploymentFile;
    m_iAppType = CFuncString::StringToInt(ReadDeploymentValue(path, kAppType));

    const std::string dbType = ReadDeploymentValue(path, kDbType);
    if (dbType == "SQLServer") {
        m_bSQLServer = 1;
    } else if (dbType == "Access") {
        m_bSQLServer = 0;
    } else {
        return Fail("DbType被改动！");
    }

    const std::string accessType = ReadDeploymentValue(path, kDbAccessType);
    if (accessType == "DbSocket") {
        m_bSocketMode = 1;
    } else if (accessType == "DbConnector") {
        m_bSocketMode = 0;
    } else {
        return Fail("DbAccessType被改动！");
    }

    const std::string appUser = ReadDeploymentValue(path, kAppUser);
    if (appUser == "AdminUser") {
        m_bReportClient = 0;
    } else if (appUser == "DataSBUser") {
        m_bReportClient = 1;
        if (!fileName.empty()) {
            // The argument of a reporting client is a data-service address, never a document to open.
            TakeServerAddressFromCommandLine(fileName);
            fileName.clear();
        }
    } else {
        return Fail("AppUser被改动！");
    }
    return true;
}

void CVELMApp::TakeServerAddressFromCommandLine(const std::string& fileName) {
    const std::optional<ServiceAddress> address = ParseServiceAddressArgument(fileName);
    if (!address) {
        return;
    }
    const std::string storedHost = GetProfileString(kSettings, kSocketIP, kDefaultServiceAddress);
    const int storedPort = GetProfileInt(kSettings, kSocketPort, kDefaultServicePort);
    if (address->host == storedHost && address->port == storedPort) {
        return;
    }
    // An address handed over by a link decides where this client sends its data: the user confirms it.
    const std::string question = "数据服务器地址将由“" + storedHost + ":" + std::to_string(storedPort) + "”改为“" +
                                 address->host + ":" + std::to_string(address->port) + "”，是否确认？";
    if (ui::MessageBox(question, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        return;
    }
    // The user agreed to the change: one that cannot be kept is told, and this start keeps the stored address.
    (void)SettingsWritten(WriteProfileString(kSettings, kSocketIP, address->host) &&
                          WriteProfileInt(kSettings, kSocketPort, address->port));
}
