#pragma once

#include <string>

namespace ado::sqlite {

// The program of another process that holds the database file through SQLite's locks (a service sharing
// it among its own connections, a program holding it alone), as "VELMServer（进程 1234）"; empty when no
// other process does or it cannot be told. It reads the system's lock table and never opens the file, so
// it costs this process none of its own locks.
std::string FileHolder(const std::string& path);

} // namespace ado::sqlite
