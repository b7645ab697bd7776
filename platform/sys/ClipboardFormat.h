#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Data of the program's own named formats on the desktop's clipboard, beside plain text. The format
// name is the clipboard's type name as it stands, so two programs that use the same name exchange the
// bytes. Each call needs the program's GUI application object.
namespace sys {

// Replaces the whole contents of the clipboard by the bytes under the format; false without a clipboard.
[[nodiscard]] bool SetClipboardFormatData(std::string_view format, const std::vector<std::uint8_t>& bytes);
// True when the clipboard holds what this program put there under the format; nothing is asked of the clipboard
// (on X, of its owner), so the states of the commands can ask at every update. While another program owns the
// clipboard it holds none of this program's named data.
bool ClipboardHasFormat(std::string_view format);
// The bytes under the format; nullopt when the clipboard does not offer it.
std::optional<std::vector<std::uint8_t>> ClipboardFormatData(std::string_view format);

} // namespace sys
