#pragma once

#include <string>
#include <string_view>

// The user's temporary folders. The system temporary folder is $XDG_RUNTIME_DIR when it is the user's
// own folder, else $TMPDIR or /tmp, which other users share: there a named folder carries the user id
// in its name ("VELM-1000"), so that no user can take another's folder.
namespace sys {

// The system temporary folder, ending in "/".
std::string TempRoot();

// The named folder inside the system temporary folder, ending in "/" (not made). The empty name gives
// the temporary folder followed by one more "/".
std::string TempFolderPath(std::string_view name);

// A directory of this user that nobody else may enter (mode 0700), not a symbolic link.
bool IsPrivateFolder(const std::string& path);

// Makes the folder (and missing parents) and leaves it private; an existing folder of this user is
// made private, one of another user or a symbolic link is refused. True when the folder is private.
bool MakePrivateFolder(const std::string& path);

} // namespace sys
