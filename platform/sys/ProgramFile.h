#pragma once

#include <string>

// The running program's own file, as the system names it (/proc/self/exe).
namespace sys {

// The full path of the running program's file; "" when the system cannot tell.
std::string ProgramFilePath();

// The folder of that file, with or without the trailing "/".
std::string ProgramFolder(bool withTrailingSlash);

} // namespace sys
