#pragma once

#include "net/channel/CDataChannel.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVELMServerDlg;

namespace sys {
class SettingsStore;
class SingleInstance;
} // namespace sys

// The data service program: one instance per user, its settings, and either the main window with its
// notification icon or, with --headless, the service alone with its log on standard error.
struct ServerArguments {
    bool headless = false;
    // Installs the program folder's service as a service of the system, or takes it off, and ends.
    bool installService = false;
    bool uninstallService = false;
    std::optional<std::string> address;
    std::optional<int> port;
    std::string error; // not empty: the arguments cannot be used
};

ServerArguments ParseServerArguments(const std::vector<std::string>& arguments);

class CVELMServerApp {
public:
    static constexpr const char* kInstanceName = "{94FC2723-41CC-4a53-98CE-AD63E7724984}";
    static constexpr const char* kAutoRunName = "VELMServer";
    // How long a stop on SIGTERM may take before the program ends anyway (the unit allows more).
    static constexpr std::chrono::milliseconds kStopLimit{4000};

    explicit CVELMServerApp(ServerArguments arguments);
    ~CVELMServerApp();

    // True when the event loop is to run; otherwise the program ends with ExitCode.
    bool InitInstance();
    int ExitInstance();
    int ExitCode() const { return m_exitCode; }

    CVELMServerDlg* MainWindow() const { return m_window.get(); }
    CDataChannel* HeadlessChannel() const { return m_channel.get(); }

private:
    bool StartHeadless();
    bool StartWindowed();
    void StopOnTermination();

    ServerArguments m_arguments;
    std::string m_strProgramFolder;
    std::unique_ptr<sys::SingleInstance> m_instance;
    std::unique_ptr<sys::SettingsStore> m_settings;
    std::unique_ptr<CDataChannel> m_channel;
    std::unique_ptr<CVELMServerDlg> m_window;
    int m_exitCode = 0;
};
