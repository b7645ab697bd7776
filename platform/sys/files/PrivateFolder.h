#pragma once

#include <string>
#include <string_view>

// The user's temporary folders. The system temporary folder is $XDG_RUNTIME_DIR when it is the user's
// own folder, else $TMPDIR or /tmp, which other users share: there a named folder carries the user id
// in its name ("VELM-1000"); when another user has taken that name already, the named folder moves to the
// user's cache folder on disk ("Runtime/VELM" in UserCacheFolder), so that no user can take another's folder.
namespace sys {

// The system temporary folder, ending in "/".
std::string TempRoot();

// The named folder inside the system temporary folder, ending in "/" (not made). The empty name gives
// the temporary folder followed by one more "/".
std::string TempFolderPath(std::string_view name);

// The program's folder in the user's XDG base folder that the variable names ("XDG_STATE_HOME"; an absolute
// path only, as the XDG rules ask), else in the folder below the home folder that the rules give for it
// (".local/state"); without an absolute home a folder on disk that carries the user in its name,
// /var/tmp/VELM-<uid>/. Ends in "/"; nothing is made.
std::string UserProgramFolder(const char* variable, const char* belowHome);

// The program's folder among the user's caches: $XDG_CACHE_HOME/VELM/, else ~/.cache/VELM/ (as above).
std::string UserCacheFolder();

// A directory of this user that nobody else may enter (mode 0700), not a symbolic link.
bool IsPrivateFolder(const std::string& path);

// Makes the folder (and missing parents) and leaves it private; an existing folder of this user is
// made private, one of another user or a symbolic link is refused. True when the folder is private.
[[nodiscard]] bool MakePrivateFolder(const std::string& path);

// Why the folder is not (or cannot be made) private, in the words the program shows: a line naming the
// folder and the cause.
std::string PrivateFolderProblem(const std::string& path);

} // namespace sys
