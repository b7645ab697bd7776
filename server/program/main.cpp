// VELMServer: the data service of network mode.
//   VELMServer [--headless] [--address <IPv4>] [--port <n>]
//   VELMServer --install-service | --uninstall-service
// --headless runs without a window (as under its unit velmserver.service), logs to standard error and ends on
// SIGTERM; --port 0 listens on a free port. The address it listens on is printed. --install-service writes
// the unit for its own folder among the user's units (the machine's under sudo), enables and starts it;
// --uninstall-service stops and removes it.
#include "common/codec/CBase64Codec.h"
#include "common/file/VersionStamp.h"
#include "platform/gdi/FontMap.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "server/ServiceInstall.h"
#include "server/program/CVELMServerApp.h"

#include <QApplication>
#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <memory>

VELM_VERSION_STAMP(3, 0, 0, 0);

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ServerArguments parsed = ParseServerArguments(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr,
                     "%s\nusage: VELMServer [--headless] [--address <IPv4>] [--port <n>]\n"
                     "       VELMServer --install-service | --uninstall-service\n",
                     parsed.error.c_str());
        return 2;
    }
    if (parsed.installService || parsed.uninstallService) {
        std::string told;
        const std::string folder = sys::ProgramFolder(false);
        const int code =
            parsed.installService ? service::InstallService(folder, told) : service::UninstallService(folder, told);
        std::fprintf(code == 0 ? stdout : stderr, "%s\n", told.c_str());
        return code;
    }
    // Requests run on several workers; each malloc arena of its own would reserve 64 MiB of address space,
    // which a memory limit on the service counts. Two keep the workers from waiting on one another much.
    mallopt(M_ARENA_MAX, 2);
    // What the service holds is bounded by its memory account, and a block of a megabyte or more it lets go
    // is given back to the system at once: left to itself the allocator keeps blocks of up to 32 MiB once
    // freed for reuse, and the resident size then outgrows what is held.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The data service writes "_" as the 64th Base64 character.
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kUnderscoreEnd);
    std::unique_ptr<QCoreApplication> application;
    if (parsed.headless) {
        // The plain poll loop: a connection whose reading is paused and resumed for each of its requests
        // costs no wake-up of the loop, as every change of the watched sockets does in the GLib loop.
        qputenv("QT_NO_GLIB", "1");
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        auto* gui = new QApplication(argc, argv);
        application.reset(gui);
        QApplication::setQuitOnLastWindowClosed(false);
        gdi::FontMap::Install();
        ui::InstallMessageBoxPresenter();
    }
    QCoreApplication::setApplicationName(QStringLiteral("VELMServer"));
    // The window thread of the service's window is watched; headless, there is none.
    const std::unique_ptr<sys::StallWatch> stallWatch = parsed.headless ? nullptr : sys::StallWatch::FromEnvironment();
    // The partial files of a service that was killed while it wrote one (its settings, say).
    sys::RemoveStalePendingOutputs();
    CVELMServerApp app(std::move(parsed));
    if (app.InitInstance()) {
        QCoreApplication::exec();
    }
    return app.ExitInstance();
}
