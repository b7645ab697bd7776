#pragma once

#include <functional>
#include <string>
#include <string_view>

// Plain text on the desktop's clipboard; both need the program's GUI application object.
namespace sys {

// False when there is no clipboard to put it on.
[[nodiscard]] bool SetClipboardText(std::string_view text);
// "" when the clipboard holds no text.
std::string ClipboardText();

// What writes the text in place of the desktop's clipboard (tests: a clipboard that refuses); an empty
// writer restores the desktop's.
using ClipboardWriter = std::function<bool(std::string_view text)>;
void SetClipboardWriter(ClipboardWriter writer);

} // namespace sys
