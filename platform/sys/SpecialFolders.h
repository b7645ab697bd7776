#pragma once

#include <string>

// The user's folders that the desktop gives a meaning (XDG), none of them made here. The start menu is
// the desktop's applications folder, where menu entries live; the start-up folder is the autostart folder.
namespace sys {

std::string DesktopFolder();
std::string ApplicationsFolder();
std::string AutostartFolder();

// The program's folder among the user's caches: $XDG_CACHE_HOME/VELM/ (an absolute path only, as the XDG
// rules ask), else ~/.cache/VELM/; without an absolute home a folder on disk that carries the user in its
// name, /var/tmp/VELM-<uid>/. Ends in "/".
std::string UserCacheFolder();

} // namespace sys
