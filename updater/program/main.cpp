// Nivark: finishes a program update of VELM.
//   Nivark [<name> [<pid>]]
// <name> is the bare file name of the program in this folder (VELM when not given), <pid> the old
// program's process, which is given up to five seconds to end.
#include "common/file/VersionStamp.h"
#include "net/update/UpdateImage.h"
#include "platform/sys/files/PendingOutput.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/ui/core/MessageBox.h"
#include "updater/UpdateInstaller.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

VELM_VERSION_STAMP(1, 0, 0, 0);

namespace {

// A real message box needs a display and a user who is there.
bool CanShowWindows() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return !set("VELM_UNATTENDED") && (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"));
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> application;
    if (CanShowWindows()) {
        application = std::make_unique<QApplication>(argc, argv);
        ui::InstallMessageBoxPresenter();
    }
    // The partial program of an update that was killed while it put the program in place.
    sys::RemoveStalePendingOutputs();
    updater::InstallRequest request;
    request.strFolder = sys::ProgramFolder(true);
    if (argc > 1) {
        request.strName = argv[1];
    }
    if (argc > 2) {
        request.pid = std::atoi(argv[2]);
    }
    sys::SettingsStore settings(sys::SettingsStore::PathForProgramKey("VELM", "VELM"));
    request.strPublicKey = settings.GetProfileString("Settings", update::kPublicKeySetting, update::BuiltInPublicKey());
    const updater::Outcome outcome = updater::Install(request);
    if (!outcome.strMessage.empty()) {
        ui::MessageBox(outcome.strMessage, "提示", ui::MB_ICONERROR);
    }
    return outcome.result == updater::Result::Installed ? 0 : 1;
}
