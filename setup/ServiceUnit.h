#pragma once

#include "setup/InstallLocations.h"

#include <string>
#include <vector>

// The systemd unit that runs the installation's data service without a window: a user's own unit for an
// installation of the user, the machine's for one made as root (then run as the user who ran sudo, never
// as root). Setup writes and enables it when the data service is asked for; the uninstaller disables and
// removes it.
namespace setup {

inline constexpr const char* kServiceUnitName = "velmserver.service";

// The folder of the unit: $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user), or /etc/systemd/system
// as root.
std::string ServiceUnitFolder(const InstallLocations& where);
// The unit's text for the program folder; user is the account a machine's unit runs as ("" for a user's).
std::string ServiceUnitText(const std::string& programFolder, bool machine, const std::string& user);
// The name of the account a machine's unit runs as: the user who ran sudo; "" when unknown.
std::string ServiceUser(const InstallLocations& where);
// systemctl's words that make the unit known and start it with the machine or the user's session (and
// now), and those that stop it and take it off.
std::vector<std::vector<std::string>> EnableServiceCommands(bool machine);
std::vector<std::vector<std::string>> DisableServiceCommands(bool machine);
// Runs the commands through systemctl in turn; false, with the first failing command and its words, when
// one does not succeed.
bool RunServiceCommands(const std::vector<std::vector<std::string>>& commands, std::string& error);

} // namespace setup
