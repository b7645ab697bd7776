#pragma once

#include <string>
#include <string_view>

// Shortcuts are desktop entry files (".desktop"): a program is started by its entry, anything else is
// opened as a link to the file.
namespace sys {

// Writes the entry file at the path for the target with the description as its comment (left out when
// it only repeats the name) and the icon file, when given; its name is the entry file's title. True when
// the file was written.
[[nodiscard]] bool WriteDesktopShortcut(const std::string& entryPath, std::string_view target,
                                        std::string_view description, std::string_view iconPath = {});

// A program path as one argument of an entry's Exec key: quoted, with the characters the key reserves
// escaped.
std::string DesktopExecArgument(std::string_view path);

} // namespace sys
