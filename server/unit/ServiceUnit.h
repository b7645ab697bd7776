#pragma once

#include <optional>
#include <string>
#include <vector>

// The systemd unit that runs a program folder's data service without a window: a user's own unit, or the
// machine's when installed with sudo (then run as the user who ran sudo, never as root). The service writes
// it for its own folder (--install-service) and takes it off (--uninstall-service); the uninstaller takes
// off the unit of its installation's folder.
namespace service_unit {

inline constexpr const char* kUnitName = "velmserver.service";

// The folder of the unit: $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user), or /etc/systemd/system for
// the machine.
std::string UnitFolder(bool machine);
// The unit's text for the program folder (an absolute path); user: the account a machine's unit runs as ("" for
// a user's). Nothing when the folder cannot stand in a unit (a line break in it).
std::optional<std::string> UnitText(const std::string& programFolder, bool machine, const std::string& user);
// Whether the unit's text runs the data service of the program folder.
bool IsUnitOf(const std::string& unitText, const std::string& programFolder);
// The name of the account a machine's unit runs as: the user who ran sudo; "" when unknown.
std::string SudoUser();
// systemctl's words that make the unit known and start it with the machine or the user's session (and
// now), and those that stop it and take it off.
std::vector<std::vector<std::string>> EnableCommands(bool machine);
std::vector<std::vector<std::string>> DisableCommands(bool machine);
// Runs the commands through systemctl in turn; false, with the first failing command, its words and what it
// said, when one does not succeed.
[[nodiscard]] bool RunCommands(const std::vector<std::vector<std::string>>& commands, std::string& error);

} // namespace service_unit
