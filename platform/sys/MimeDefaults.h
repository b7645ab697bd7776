#pragma once

#include <string>
#include <string_view>

// The desktop's associations between file types and programs (the XDG MIME applications lists).
namespace sys {

// The desktop entry id ("libreoffice-calc.desktop") of the default program for the MIME type: the first
// installed entry of the "Default Applications" lists, read in the order the desktop reads them; "" when
// none is set.
std::string DefaultDesktopEntryFor(std::string_view mimeType);

// True when a desktop entry of the id is installed for this user or for the system.
bool IsDesktopEntryInstalled(std::string_view desktopId);

} // namespace sys
