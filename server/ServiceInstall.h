#pragma once

#include <string>

// The data service installed as a service of the system (VELMServer --install-service): its unit written for
// the program folder among the user's units, or the machine's when run with sudo (the service then runs as the
// user who ran sudo), made known to systemd and started; and taken off again (--uninstall-service).
namespace service {

// programFolder: the service's folder, without a trailing "/".
// 0 when every step succeeded; otherwise 1, with what failed in `told` (a unit systemctl refused to start
// is written all the same, and `told` says so). `told` also says what was done.
int InstallService(const std::string& programFolder, std::string& told);
// 0 when the unit of the program folder was stopped and removed, or there was none; otherwise 1 with the cause
// (a unit systemctl refused to stop is removed all the same).
int UninstallService(const std::string& programFolder, std::string& told);

} // namespace service
