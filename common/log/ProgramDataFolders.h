#pragma once

#include <string>

// Where the program keeps the files it makes for itself (dated logs, the picture cache): its own
// folder while that is writable, as an installation in the user's hands has it; else the user's XDG
// folders, so that a program installed read-only still logs and caches. Paths end in "/"; nothing is
// made.

// The program folder, or $XDG_STATE_HOME/VELM/ (~/.local/state/VELM/, sys::UserProgramFolder); the logs go
// into its "Log".
std::string ProgramStateFolder();

// The program folder, or $XDG_CACHE_HOME/VELM/ (~/.cache/VELM/).
std::string ProgramCacheFolder();
