/*
 * Starts and ends the data service, either headless or with a window in the notification area.
 * ParseServerArguments turns the command line into options; InitInstance takes the single-instance
 * lock, opens the settings and goes on to one of the two starts. Headless, the application owns
 * the channel itself; windowed, the dialog does. When InitInstance returns false the event loop is
 * not to be entered, and ExitInstance gives the exit code after closing whatever was opened.
 */
#include "server/program/CVELMServerApp.h"

#include "common/system/CFuncSystem.h"
#include "platform/net/Addresses.h"
#include "platform/net/Socket.h"
#include "platform/sys/DesktopShortcut.h"
#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/SettingsStore.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/SpecialFolders.h"
#include "server/ServiceConfig.h"
#include "server/ServiceSetup.h"
#include "server/Termination.h"
#include "server/window/CVELMServerDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

// The start-at-logon entry of the windowed service, written at every start.
void SetAutoRun(const std::string& name, const std::string& program) {
    // Without a folder for the entry the function gives up quietly; the present start does not
    // depend on it.
    const std::string folder = sys::AutostartFolder();
    if (folder.empty() || !QDir().mkpath(QString::fromStdString(folder))) {
        return;
    }
    const std::string entry = folder + "/" + name + ".desktop";
    if (!sys::WriteDesktopShortcut(entry, program, CVELMServerDlg::kTitle)) {
        // The service runs all the same; only the next logon does not start it.
        service::Log("cannot write the start-at-logon entry " + entry);
    }
}

} // namespace

// Stops at the first bad argument and returns with the error set, so the other fields are
// meaningful only when error is empty.
ServerArguments ParseServerArguments(const std::vector<std::string>& arguments) {
    ServerArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Reads an option's value in both spellings. For "--port 8001" it takes the next argument
        // and moves i past it, so the loop does not see 8001 as an argument of its own; with
        // nothing following it returns no value.
        auto value = [&](const std::string& option) -> std::optional<std::string> {
            if (a == option) {
                return i + 1 < arguments.size() ? std::optional<std::string>(arguments[++i]) : std::nullopt;
            }
            // Cuts off the name and the "=": for "--port=8001" that is 6 + 1 characters, leaving
            // "8001". A bare "--port=" gives an empty text.
            return a.substr(option.size() + 1);
        };
        if (a == "--headless") {
            parsed.headless = true;
        } else if (a == "--install-service") {
            parsed.installService = true;
        } else if (a == "--uninstall-service") {
            parsed.uninstallService = true;
        } else if (a == "--address" || a.rfind("--address=", 0) == 0) {
            const std::optional<std::string> address = value("--address");
            if (!address || !net::IsIpv4Address(*address)) {
                parsed.error = "--address needs an IPv4 address";
                return parsed;
            }
            parsed.address = *address;
        } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
            const std::optional<std::string> text = value("--port");
            // Port 0 is accepted and leaves the choice of a free port to the system.
            const std::optional<int> port = text ? net::ParsePort(*text, net::PortZero::Allowed) : std::nullopt;
            if (!port) {
                parsed.error = "--port needs a number from 0 to 65535";
                return parsed;
            }
            parsed.port = *port;
        } else {
            parsed.error = "unknown argument: " + a;
            return parsed;
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (parsed.installService && parsed.uninstallService) {
        parsed.error = "--install-service and --uninstall-service cannot go together";
    }
    return parsed;
}

CVELMServerApp::CVELMServerApp(ServerArguments arguments) : m_arguments(std::move(arguments)) {}

// Covers an end without an explicit ExitInstance; after one, the second call finds nothing left to
// close.
CVELMServerApp::~CVELMServerApp() {
    ExitInstance();
}

// The lock comes before the settings and the channel, so a second instance leaves without having
// touched either.
bool CVELMServerApp::InitInstance() {
    m_strProgramFolder = sys::ProgramFolder(true);
    const std::string folder = CFuncSystem::GetTempFolder("VELMServer");
    if (sys::MakePrivateFolder(folder)) {
        m_instance = std::make_unique<sys::SingleInstance>(folder, kInstanceName);
        if (!m_instance->Acquire()) {
            // A second instance ends at once.
            m_instance.reset();
            if (m_arguments.headless) {
                service::Log("another instance is running");
            }
            // A service that is already running is no failure, so the second start reports
            // success.
            m_exitCode = 0;
            return false;
        }
    }
    m_settings = std::make_unique<sys::SettingsStore>(sys::SettingsStore::PathForProgramKey("VELM", "VELMServer"));
    return m_arguments.headless ? StartHeadless() : StartWindowed();
}

bool CVELMServerApp::StartHeadless() {
    service::ServiceConfig config;
    std::string error;
    if (!service::ReadServiceConfig(*m_settings, m_strProgramFolder, config, error)) {
        service::Log(error);
        m_exitCode = 1;
        return false;
    }
    // The command line goes before the stored address, and the host's own address is looked up
    // only if neither gives one.
    std::string ip = m_arguments.address.value_or(config.strServerIP);
    if (ip.empty()) {
        ip = CDataChannel::GetLocalIp();
    }
    const int port = m_arguments.port.value_or(config.iServerPort);
    // Options given on the command line hold for this run only: if either is present, neither
    // value is stored. Otherwise a looked-up address is kept, and later starts reuse it instead of
    // looking again.
    if (!m_arguments.address && !m_arguments.port) {
        if (!service::StoreListenAddress(*m_settings, ip, port)) {
            // The service starts all the same; only the next start does not find this address.
            service::Log("cannot store the listening address in " + m_settings->FilePath());
        }
    }
    m_channel = std::make_unique<CDataChannel>();
    service::ConfigureChannel(*m_channel, config, m_strProgramFolder);
    // Set after the channel exists, because the handler uses it, and before listening, so that a
    // signal during the start is not lost. A failure is only logged and the start goes on.
    if (!service::OnTermination([this] { StopOnTermination(); })) {
        service::Log("cannot catch the termination signals");
    }
    if (!m_channel->StartListen(ip, port)) {
        service::Log(std::string(CVELMServerDlg::kListenFailed) + m_channel->m_strStatus);
        m_exitCode = 1;
        return false;
    }
    // Prints the port the channel reports, as it can differ from the one asked for when that was
    // 0. The flush brings the line out at once even when the output is a pipe.
    std::printf("VELMServer listening on %s:%d\n", ip.c_str(), m_channel->ListenPort());
    std::fflush(stdout);
    return true;
}

void CVELMServerApp::StopOnTermination() {
    service::Log("stopping on request");
    // Running statements are interrupted and every client answered; the program ends once the database
    // is closed, or when that takes longer than it may (the rest is then cut short on the way out).
    m_channel->BeginStopListen([] { QCoreApplication::quit(); });
    // The timer and the channel's callback both end the loop, and whichever comes first decides;
    // ExitInstance then stops the channel for good.
    QTimer::singleShot(kStopLimit, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

// The logon entry is written first, so it is there even when the configuration cannot be read and
// this start fails.
bool CVELMServerApp::StartWindowed() {
    SetAutoRun(kAutoRunName, sys::ProgramFilePath());
    CVELMServerDlg::Startup startup;
    // The dialog gets a bare pointer, so the settings must outlive it; ExitInstance destroys the
    // window and leaves the settings to the application object.
    startup.settings = m_settings.get();
    startup.strProgramFolder = m_strProgramFolder;
    std::string error;
    if (!service::ReadServiceConfig(*m_settings, m_strProgramFolder, startup.config, error)) {
        service::Log(error);
        ui::MessageBox(error, "提示", ui::MB_ICONERROR);
        m_exitCode = 1;
        return false;
    }
    // Passed beside the configuration instead of written into it, so the dialog can tell a
    // command-line value from a stored one.
    startup.address = m_arguments.address;
    startup.port = m_arguments.port;
    startup.onEnd = [] { QCoreApplication::quit(); };
    m_window = std::make_unique<CVELMServerDlg>(std::move(startup));
    if (!m_window->Create()) {
        m_exitCode = 1;
        return false;
    }
    // The window lives in the notification area from the start.
    m_window->HideWindow();
    return true;
}

// Each pointer is cleared once its object is stopped, so a repeated call does nothing more than
// return the same code.
int CVELMServerApp::ExitInstance() {
    if (m_window) {
        m_window->Channel().StopListen();
        m_window.reset();
    }
    // Only the headless start fills this pointer, so the closing log line belongs to that mode.
    if (m_channel) {
        m_channel->StopListen();
        m_channel.reset();
        service::Log("ended");
    }
    // Released last, so no new instance gets the lock while this one is still closing its channel.
    m_instance.reset();
    return m_exitCode;
}
