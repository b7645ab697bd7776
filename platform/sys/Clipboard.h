#pragma once

#include <string>
#include <string_view>

// Plain text on the desktop's clipboard; both need the program's GUI application object.
namespace sys {

// False when there is no clipboard to put it on.
bool SetClipboardText(std::string_view text);
// "" when the clipboard holds no text.
std::string ClipboardText();

} // namespace sys
