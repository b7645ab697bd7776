#pragma once

#include "platform/sys/files/PrivateFolder.h"

#include <string>

// The user's folders that the desktop gives a meaning (XDG), none of them made here. The start menu is
// the desktop's applications folder, where menu entries live; the start-up folder is the autostart folder.
// The cache folder (UserCacheFolder) is declared with the private folders.
namespace sys {

std::string DesktopFolder();
std::string ApplicationsFolder();
std::string AutostartFolder();

} // namespace sys
