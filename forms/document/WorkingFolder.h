#pragma once

#include <string>
#include <string_view>

// The private working folder through which documents and pictures pass between the database and a view:
// "VELM" under $XDG_RUNTIME_DIR, else "VELM-<uid>" under the temporary folder; mode 0700, owned by the
// user, never a symbolic link. A local stand-in until the shared one lands in common/.
namespace forms {

// The folder with a trailing "/", made when missing; empty when it cannot be made safely.
std::string WorkingFolder();

// A fresh path in the working folder: a new GUID text followed by the extension (".vrx", ".jpg", ...);
// empty when there is no working folder.
std::string NewWorkingFilePath(std::string_view extension);

} // namespace forms
