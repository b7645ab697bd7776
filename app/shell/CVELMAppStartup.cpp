// The application's start: InitInstance with its temporary folder, artwork, fonts, settings and the
// database it opens, locally or through the data service.
#include "app/shell/CVELMApp.h"

#include "app/controls/CAppFonts.h"
#include "app/shell/ServiceAddress.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/WriteProbe.h"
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
    if (!PrepareTempFolder()) {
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
    if (!LoadResourceModule()) {
        return Fail("资源加载失败！");
    }
    CreateFonts();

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

bool CVELMApp::PrepareTempFolder() {
    m_strTempFolder = m_pServices->TempFolder();
    // A folder of that name that is not this user's own and private is never used, and without a working
    // folder nothing could be saved: the start ends, saying why.
    if (!sys::MakePrivateFolder(m_strTempFolder)) {
        const std::string folder =
            m_strTempFolder.empty() ? CFuncSystem::GetTempFolder(sys::kProgramFolderName) : m_strTempFolder;
        ui::MessageBox("临时目录创建失败\r\n" + sys::PrivateFolderProblem(folder), kAppTitle, ui::MB_ICONEXCLAMATION);
        m_strTempFolder.clear();
        m_bStartFailed = true;
        return false;
    }
    return true;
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

bool CVELMApp::OpenDatabase() {
    if (m_bSocketMode != 0) {
        return OpenNetworkChannel();
    }
    if (!OpenLocalDatabase()) {
        return false;
    }
    const std::string errors = m_pServices->UpgradeSchema(*this);
    if (!errors.empty()) {
        ui::MessageBox("更新表结构失败！\r\n" + errors, "提示", ui::MB_ICONERROR);
    }
    m_pDataAccess = &m_adoDatabase;
    return true;
}

bool CVELMApp::OpenLocalDatabase() {
    StartupServices& services = *m_pServices;
    const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
    if (m_bSQLServer == 0) {
        const std::string path = services.ProgramFolder() + "data/TORVANData.db";
        // A file without the cipher is reported as such and opens all the same; one whose cipher could not be
        // taken off cannot be opened, and the clerk learns why.
        const std::string refusal = services.DecryptDataFile(path, password);
        const bool plain = LeftAsItWas(refusal);
        if (!plain || !services.ConnectDatabase(m_adoDatabase, kDbAccessOdbc, path, "", "Admin", password)) {
            m_adoDatabase.Close();
            return Fail(plain ? std::string("连接数据库失败！") : "连接数据库失败！\r\n" + refusal);
        }
        // A file that opens but cannot be written is said at once, not at the first save.
        if (const std::string cause = WriteFailure(m_adoDatabase, path); !cause.empty()) {
            ui::MessageBox("数据库文件“" + path + "”不能写入，所做的修改将不能保存！\r\n" + cause, "提示",
                           ui::MB_ICONWARNING);
        }
        return true;
    }
    if (services.ConnectDatabase(m_adoDatabase, kDbSqlServer, m_strServerName, m_strDBName, m_strDBUserName,
                                 m_strDBPassword)) {
        return true;
    }
    return services.RunDbSettings(*this) == ui::IDOK;
}

bool CVELMApp::OpenNetworkChannel() {
    StartupServices& services = *m_pServices;
    m_strSocketIP = GetProfileString(kSettings, kSocketIP, kDefaultServiceAddress);
    m_iSocketPort = GetProfileInt(kSettings, kSocketPort, kDefaultServicePort);
    if (m_strSocketIP.empty()) {
        services.RunServerConfig(*this);
    }
    CDataAccess* channel = services.CreateSocketClient(*this);
    if (channel == nullptr) {
        return Fail("创建网络连接失败！");
    }
    m_pDataAccess = channel;
    return true;
}
