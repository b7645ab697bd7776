#pragma once

namespace sys {

// The name of the program's own folders among the user's temporary folders and caches.
inline constexpr const char* kProgramFolderName = "VELM";

} // namespace sys
