/*
 * Decides what the installer program does in this run and turns the result into an exit code. The
 * payload opened from the program's own file settles it: none means uninstalling, a damaged one
 * ends with an error, a good one leads to an installation. The environment decides separately
 * whether a user is present, and without one no graphical service is set up and messages go to
 * stderr.
 */
#include "setup/wizard/CSetupApp.h"

#include "common/codec/CBase64Codec.h"
#include "common/widgets/FolderBrowserDialog.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/sys/ProgramFile.h"
#include "platform/sys/StallWatch.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBoxPresenter.h"
#include "platform/ui/core/MessageBox.h"
#include "resources/SetupResources.h"
#include "setup/CSetupPayload.h"
#include "setup/CUninstaller.h"
#include "setup/EditionTable.h"
#include "setup/InstallLocations.h"
#include "setup/SetupSettings.h"
#include "setup/wizard/CSetupDlg.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::string Env(const char* name) {
    // getenv gives null for an unset variable, which std::string cannot take; unset and empty
    // therefore look alike to the callers.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Fills the same request the wizard would, but from environment variables, and runs the installer
// in the calling thread. Only a finished installation returns 0.
int RunUnattended(CSetupPayload& payload) {
    setup::UnattendedInstallUi ui;
    const setup::InstallLocations where = setup::InstallLocations::ForThisProcess();
    setup::SetupSettings settings(setup::SetupSettings::FileFor(where), where);
    setup::InstallRequest request;
    const std::string edition = Env(CSetupApp::kEditionVariable);
    request.edition = edition.empty() ? 0 : std::atoi(edition.c_str());
    // An index that is not in the table leaves the name empty; text that is no number has already
    // become 0 through atoi.
    for (const setup::Edition& row : setup::EditionTable()) {
        if (row.index == request.edition) {
            request.editionName = setup::ShortEditionName(row.name);
        }
    }
    request.folder = Env(CSetupApp::kFolderVariable);
    if (request.folder.empty()) {
        request.folder = where.defaultFolder;
    }
    request.outlineWJ = Env(CSetupApp::kVdqVariable) == "1";
    setup::CInstaller installer(payload, settings, where, ui);
    const setup::InstallOutcome outcome = installer.Run(request);
    if (outcome == setup::InstallOutcome::Finished) {
        std::fprintf(stderr, "VELM installed in %s\n", request.folder.c_str());
        return 0;
    }
    return 1;
}

int RunUninstaller(bool unattended) {
    // Held through the base class so that both kinds of run share the code below; ui outlives the
    // uninstaller that refers to it.
    std::unique_ptr<setup::InstallUi> ui =
        unattended ? std::make_unique<setup::UnattendedInstallUi>() : std::make_unique<setup::InstallUi>();
    setup::CUninstaller uninstaller(sys::ProgramFolder(false), *ui);
    return uninstaller.Run() ? 0 : 1;
}

} // namespace

int CSetupApp::InitInstance(int argc, char** argv) {
    const bool unattended = Env(kUnattended) == "1";
    // Without a user no display is needed.
    std::unique_ptr<QCoreApplication> application =
        unattended ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kUnderscoreEnd);
    // Null in an unattended run, which has no window to watch.
    const std::unique_ptr<sys::StallWatch> stallWatch = unattended ? nullptr : sys::StallWatch::FromEnvironment();
    if (!unattended) {
        gdi::FontMap::Install();
        gdi::ResourceModule::SetCurrent(&resources::SetupResources());
        ui::InstallMessageBoxPresenter();
        ui::KeepToolkitStateOffDisk();
        InstallFolderBrowserPresenter();
    }

    CSetupPayload payload;
    switch (payload.Open(sys::ProgramFilePath())) {
    case CSetupPayload::OpenResult::NoPayload:
        return RunUninstaller(unattended);
    case CSetupPayload::OpenResult::Damaged:
        if (unattended) {
            std::fprintf(stderr, "[安装失败] %s\n", payload.Error().c_str());
        } else {
            ui::MessageBox(payload.Error(), "安装失败", ui::MB_ICONERROR);
        }
        return 1;
    case CSetupPayload::OpenResult::Opened:
        break;
    }
    if (unattended) {
        return RunUnattended(payload);
    }
    const setup::InstallLocations where = setup::InstallLocations::ForThisProcess();
    setup::SetupSettings settings(setup::SetupSettings::FileFor(where), where);
    CSetupDlg wizard(payload, settings, where);
    wizard.DoModal();
    // Leaving the wizard without installing also gives 0, because the outcome starts as Stopped;
    // only Ended reports a failure.
    return wizard.LastOutcome() == setup::InstallOutcome::Ended ? 1 : 0;
}
