#pragma once

#include <functional>
#include <string>

class CDataAccess;
class CVELMApp;
class QWidget;

// The windows and parts of the start-up that other parts of the program bring: the main window, the
// archive window of offline mode, the connection settings dialogs and the socket client of network
// mode. The program fills one table before the start-up runs and hands it to the start-up services; what
// is left empty is answered as the start-up's own failure road for it.
namespace shell {

struct StartupExtensions {
    // The main window for the logged-in user, opening the document file when one is given; null ends
    // the program.
    std::function<QWidget*(CVELMApp&, const std::string& documentFile)> createMainWindow;
    std::function<void(CVELMApp&)> runArchiveWindow;
    std::function<int(CVELMApp&)> runDbSettings;
    std::function<int(CVELMApp&)> runServerConfig;
    std::function<CDataAccess*(CVELMApp&)> createSocketClient;
    std::function<void(CVELMApp&)> destroySocketClient;
};

} // namespace shell
