#pragma once

#include <string_view>

// File-name patterns as the system's file search reads them: "*" any run of characters, "?" any one
// character, every other character itself (case-sensitive); "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view name);
