#pragma once

#include "setup/InstallUi.h"

#include <functional>
#include <string>
#include <vector>

namespace setup {

// Removes an installation: exactly what its uninstall.list names, and the unit its data service installed
// itself as, after the user agrees. The folder data/ with the database stays, and so does anything the list
// names outside the installation that is not one of the installation's own desktop entries.
class CUninstaller {
public:
    CUninstaller(std::string folder, InstallUi& ui);

    // True when the installation was removed; false when there was none, it still runs, the user said
    // No, or something could not be removed (each such item is shown with its path and the cause, and
    // uninstall.list stays for a second run).
    bool Run();

    // Whether the uninstaller may remove the file at the path (files inside the folder but data/, and
    // the installation's desktop entries wherever they lie).
    bool MayRemoveFile(const std::string& path) const;
    bool MayRemoveFolder(const std::string& path) const;

    // Runs systemctl for the data service's unit (tests put a recorder in).
    std::function<bool(const std::vector<std::vector<std::string>>& commands, std::string& error)> m_runServiceCommands;
    // Whether the data service's unit is the machine's (run as root) rather than the user's.
    bool m_machineUnit;

private:
    bool IsInsideFolder(const std::string& path) const;
    // The unit the installation's data service installed itself as (VELMServer --install-service) among the
    // units of this user (the machine's as root); "" when there is none.
    std::string ServiceUnitPath() const;

    std::string m_folder;
    InstallUi& m_ui;
};

} // namespace setup
