// The application's start, its database: the local file or server opened on a worker behind the wait window, or
// the data service's channel.
#include "app/shell/CVELMApp.h"
#include "app/dialogs/FailureTeller.h"

#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "app/work/LongWork.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/db/WriteProbe.h"
#include "platform/ui/core/MessageBox.h"

using namespace shell;

namespace {

constexpr const char* kOpeningText = "正在打开数据库，请稍候...";

// Runs a step of the opening on a worker while the window thread keeps its loop, behind the wait window. The
// connection is made there and used by the window thread afterwards: a connection passes between threads when
// used by one at a time, and the window thread touches none of it meanwhile.
template <class Step>
void OpenBehindWindow(Step&& step) {
    LongWork opening(kOpeningText);
    opening.ShowAfter(CVELMApp::kOpeningWindowDelay);
    opening.OnWorker([&step](ui::WorkMonitor&) { step(); });
}

} // namespace

// What the opening of the local database found, for the window thread to tell once it is over.
struct CVELMApp::LocalOpening {
    bool connected = false;
    std::string file;       // the database file of a local Access-kind database
    std::string refusal;    // why the file's cipher could not be taken off; the file is not opened then
    std::string unwritable; // why the open file cannot be written
    std::string upgradeErrors;
};

bool CVELMApp::OpenDatabase() {
    if (m_bSocketMode != 0) {
        return OpenNetworkChannel();
    }
    LocalOpening opening;
    OpenBehindWindow([&] {
        opening = ConnectLocalDatabase();
        if (opening.connected) {
            opening.upgradeErrors = m_pServices->UpgradeSchema(*this);
        }
    });
    if (!opening.connected) {
        if (m_bSQLServer == 0) {
            // The file and why it could not be opened: the cipher's refusal, else the database's own cause.
            TellFailure(
                {kConnectFailed, opening.refusal.empty() ? m_adoDatabase.m_strError : opening.refusal, opening.file});
            m_bStartFailed = true;
            return false;
        }
        // The server's settings are asked for; the dialog connects the database with them before it closes.
        if (m_pServices->RunDbSettings(*this) != ui::IDOK) {
            return false;
        }
        OpenBehindWindow([&] { opening.upgradeErrors = m_pServices->UpgradeSchema(*this); });
    }
    // A file that opens but cannot be written is said at once, not at the first save.
    if (!opening.unwritable.empty()) {
        ui::MessageBox(opening.unwritable, "提示", ui::MB_ICONWARNING);
    }
    if (!opening.upgradeErrors.empty()) {
        ui::MessageBox("更新表结构失败！\r\n" + opening.upgradeErrors, "提示", ui::MB_ICONERROR);
    }
    m_pDataAccess = &m_adoDatabase;
    return true;
}

CVELMApp::LocalOpening CVELMApp::ConnectLocalDatabase() {
    StartupServices& services = *m_pServices;
    LocalOpening opening;
    if (m_bSQLServer != 0) {
        opening.connected = services.ConnectDatabase(m_adoDatabase, kDbSqlServer, m_strServerName, m_strDBName,
                                                     m_strDBUserName, m_strDBPassword);
        return opening;
    }
    const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
    const std::string path = services.ProgramFolder() + "data/TORVANData.db";
    opening.file = path;
    // A file without the cipher is reported as such and opens all the same; one whose cipher could not be taken
    // off cannot be opened, and the clerk learns why.
    const std::string refusal = services.DecryptDataFile(path, password);
    if (!LeftAsItWas(refusal)) {
        opening.refusal = refusal;
    } else {
        opening.connected = services.ConnectDatabase(m_adoDatabase, kDbAccessOdbc, path, "", "Admin", password);
    }
    if (!opening.connected) {
        const std::string error = m_adoDatabase.m_strError;
        m_adoDatabase.Close();
        m_adoDatabase.m_strError = error;
        return opening;
    }
    if (const std::string cause = WriteFailure(m_adoDatabase, path); !cause.empty()) {
        opening.unwritable = "数据库文件“" + path + "”不能写入，所做的修改将不能保存！\r\n" + cause;
    }
    return opening;
}

bool CVELMApp::OpenNetworkChannel() {
    // The channel connects in the background: nothing here waits for the service.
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
