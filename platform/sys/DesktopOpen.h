#pragma once

#include <functional>
#include <string>

// Opening a document or an address with the program the desktop associates with it.
namespace sys {

// A path opens as a local file; a text with a scheme ("https://...", "mailto:...") as that address.
// True when the desktop took it.
[[nodiscard]] bool OpenWithDesktop(const std::string& target);

// Tests put in their own opener; an empty one restores the desktop's.
using DesktopOpener = std::function<bool(const std::string&)>;
void SetDesktopOpener(DesktopOpener opener);

} // namespace sys
