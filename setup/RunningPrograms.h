#pragma once

#include <string>

namespace setup {

// True when a process of the machine runs the program file at the path (by the file each process was
// started from, so that a program of the same name in another folder does not count).
bool IsProgramRunningAt(const std::string& programPath);

} // namespace setup
