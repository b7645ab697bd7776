#include "app/DesktopStartupServices.h"
#include "app/shell/StartupExtensions.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/ToolkitWarmUp.h"
#include "app/wiring/ProgramWiring.h"
#include "app/work/LongWork.h"
#include "common/codec/CBase64Codec.h"
#include "common/file/VersionStamp.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

VELM_VERSION_STAMP(4, 7, 1, 0);

namespace {

// Set for runs without a user (scripts, tests): messages go to standard error with their default
// answer instead of waiting in a box.
constexpr const char* kUnattended = "VELM_UNATTENDED";

std::vector<std::string> ArgumentsAfterProgram() {
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        arguments.push_back(all[i].toStdString());
    }
    return arguments;
}

// Written by the handler of the ending signals, read on the window thread.
int g_endPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_endPipe[1], &byte, 1);
}

// A logout (SIGHUP) or a request to end (SIGTERM, as the session and `timeout` send) ends the program as
// closing it would: every event loop ends and the program's exit runs, so that its working folder goes. A
// second such signal, while the first is not yet served, ends it at once.
void EndOnSignals(QApplication& application) {
    if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(g_endPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::unique_ptr<sys::StallWatch> stallWatch = sys::StallWatch::FromEnvironment();
    LongWork::FollowActiveWindows();
    EndOnSignals(application);
    QApplication::setApplicationName(QString::fromUtf8(CVELMApp::kAppTitle));
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    shell::ToolkitWarmUp warmUp(&shell::ToolkitWarmUp::ProgramFonts);
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kSlashEnd);
    if (qEnvironmentVariableIsEmpty(kUnattended)) {
        ui::InstallMessageBoxPresenter();
    }

    // What the subsystems bring to the start-up, the main window and the archive window, for the program's life.
    static ProgramWiring wiring;
    shell::StartupExtensions startup;
    WireProgram(theApp, wiring, startup);
    shell::DesktopStartupServices services(ArgumentsAfterProgram(), std::move(startup));
    theApp.SetServices(&services);
    // The window thread draws with the program's fonts while the start waits for the database and the clerk, so
    // that the main window's first paint finds them made.
    warmUp.DrawOnWindowThread(shell::ToolkitWarmUp::ProgramDrawnFonts());
    if (theApp.InitInstance()) {
        QApplication::exec();
    }
    // The watch ends with the event loop: once the windows are closed nothing waits for the window thread, and
    // closing a large database (its last sync) may take a moment of the disk's.
    stallWatch.reset();
    const int exitCode = theApp.ExitInstance();
    theApp.SetServices(nullptr);
    return theApp.StartFailed() ? 1 : exitCode;
}
