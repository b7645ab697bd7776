#pragma once

#include <string>

// Files the client names itself: a new identifier as the name, created exclusively and never through
// a symbolic link, so that no name taken from an address and no planted link decides where bytes go.

// A new name in the folder (which ends in "/"): <identifier><extension>.
std::string NewFileNameIn(const std::string& folder, const std::string& extension);

// Creates the file for writing (mode 0600); the descriptor, or -1 when it exists or cannot be made.
int CreateNewFile(const std::string& path);
