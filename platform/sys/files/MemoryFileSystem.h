#pragma once

#include <string>

namespace sys {

// Whether the file at path (or, when there is none yet, the folder it would go in) lies on a file system kept
// in memory (tmpfs, ramfs): nothing written there waits for a disk, and nothing of it outlives the machine's
// next start.
[[nodiscard]] bool IsInMemory(const std::string& path);

} // namespace sys
