/*
 * Writes, enables and starts the systemd unit of the data service, or stops and removes it. Both
 * directions derive the unit's path from whether the process runs as root, so a unit installed
 * with sudo is found again only with sudo. Each function returns an exit code and leaves one
 * message for the user in told; the unit's text and the systemctl commands come from service_unit.
 */
#include "server/ServiceInstall.h"

#include "platform/sys/files/ReplacementFile.h"
#include "server/unit/ServiceUnit.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace service {
namespace {

// Goes by the effective user, which is what decides whether the machine's unit folder can be
// written.
bool ForTheMachine() {
    return ::geteuid() == 0;
}

} // namespace

int InstallService(const std::string& programFolder, std::string& told) {
    const bool machine = ForTheMachine();
    const std::string user = machine ? service_unit::SudoUser() : std::string();
    // Root without a known sudo user, as in a direct root login, is refused before anything is
    // written, since the unit would have no user to run as.
    if (machine && user.empty()) {
        told = "the machine's unit runs as the user who ran sudo: run VELMServer --install-service with sudo from "
               "that user's account";
        return 1;
    }
    const std::string& folder = programFolder;
    const std::optional<std::string> text = service_unit::UnitText(folder, machine, user);
    if (!text) {
        told = "a service cannot run from the folder " + folder + " (it holds a line break)";
        return 1;
    }
    const std::string unitFolder = service_unit::UnitFolder(machine);
    const std::string path = unitFolder + "/" + service_unit::kUnitName;
    std::error_code made;
    // The error code is not looked at here: if the folder could not be made, opening the file
    // below fails and reports the path.
    std::filesystem::create_directories(unitFolder, made);
    sys::ReplacementFile file(path);
    file.SetMode(0644);
    // The commands below run only after the commit, because systemctl has to find the finished
    // unit under its final name.
    if (!file.Open() || !file.Write(text->data(), text->size()) || !file.Commit()) {
        told = "cannot write the unit " + path;
        return 1;
    }
    std::string refused;
    if (!service_unit::RunCommands(service_unit::EnableCommands(machine), refused)) {
        told = "the unit " + path + " is written, but it is not started: " + refused;
        return 1;
    }
    told = "the data service is installed as " + path + ", enabled and started" +
           (machine ? " (it runs as " + user + ")" : std::string());
    return 0;
}

int UninstallService(const std::string& programFolder, std::string& told) {
    const bool machine = ForTheMachine();
    const std::string& folder = programFolder;
    const std::string path = service_unit::UnitFolder(machine) + "/" + service_unit::kUnitName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        told = "no unit of the data service at " + path;
        return 0;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unit name is the same for every program folder, so the text is compared before anything
    // is stopped; otherwise one copy could take down the service of another.
    if (!service_unit::IsUnitOf(text, folder)) {
        told = "the unit " + path + " runs the data service of another folder: it is left as it is";
        return 1;
    }
    std::string refused;
    // Runs while the unit file still exists, and the result is kept until after the removal so
    // that a refusal does not leave the file behind.
    const bool stopped = service_unit::RunCommands(service_unit::DisableCommands(machine), refused);
    std::error_code error;
    // remove also returns false when the file is already gone, but then without an error, and that
    // counts as removed.
    if (!std::filesystem::remove(path, error) && error) {
        told = "cannot remove the unit " + path + ": " + error.message();
        return 1;
    }
    if (!stopped) {
        told = "the unit " + path + " is removed, but systemctl refused to stop it: " + refused;
        return 1;
    }
    told = "the data service's unit " + path + " is stopped and removed";
    return 0;
}

} // namespace service
