#pragma once

#include <string>

// Files the client names itself: a new identifier as the name, so that no name taken from an address
// decides where bytes go.

// A new name in the folder (which ends in "/"): <identifier><extension>.
std::string NewFileNameIn(const std::string& folder, const std::string& extension);
