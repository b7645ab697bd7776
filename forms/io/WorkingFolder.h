#pragma once

#include <string>
#include <string_view>

// The working folder through which documents and pictures pass between the database and a view: this
// running program's own folder inside the private sub-folder "VELM" of the user's temporary folder
// (mode 0700, never a symbolic link). Each running program has its own, so emptying it never touches what
// another program (an offline viewer, a second client) holds; the folders of programs that ended without
// removing theirs go at the next start.
namespace forms {

// The folder with a trailing "/", made when missing; empty when it cannot be made private.
std::string WorkingFolder();

// A fresh path in the working folder: a new GUID text followed by the extension (".vrx", ".jpg", ...);
// empty when there is no working folder, or when the extension holds a "/" and so would lead the file
// out of the folder.
std::string NewWorkingFilePath(std::string_view extension);

// Writes the bytes whole to a fresh path of the working folder (see NewWorkingFilePath); the path, or empty
// when the file cannot be written, with why in cause ("工作文件夹所在磁盘空间不足" and the like). A working copy of
// data the database keeps: the write does not wait for the disk (the one whole-file writer, as
// sys::ReplaceFileBytes with Durability::NoWait).
[[nodiscard]] std::string WriteWorkingFile(std::string_view bytes, std::string_view extension, std::string& cause);

// The extension of a stored file name, with its dot, for a working copy of the file; empty when the name
// has none or what follows its last dot holds a "/".
std::string StoredNameExtension(std::string_view name);

} // namespace forms
