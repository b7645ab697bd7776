#pragma once

#include <string>
#include <string_view>

// The working folder of one running program, inside the user's named private temporary folder
// (TempFolderPath): a held folder (HeldFolder) "instance-<pid>-<tag>/", beside the lock file
// "instance-<pid>-<tag>.lock" that the program holds for as long as it runs. Every running instance has a folder of its
// own, so that no instance empties what another holds. A folder whose lock nobody holds is left by an instance that has
// ended or was killed: the next instance removes it, whatever it holds, when it makes its own.
namespace sys {

// This process's working folder under the named folder, ending in "/": made the first time it is asked
// for (after the folders of ended instances are removed) and made again when it has gone missing. Empty
// when no private folder can be made.
std::string InstanceFolder(std::string_view name);

// Removes this process's working folder under the named folder with all it holds and lets go of its lock
// (the program's end). A later InstanceFolder makes a new one.
void ReleaseInstanceFolder(std::string_view name);

// Removes the working folders of instances that no longer run (every file in them, read-only ones
// included) and the files that programs of the earlier layout left directly in the named folder (named by
// a GUID). Folders of live instances stay as they are. The number of folders removed.
int RemoveStaleInstanceFolders(std::string_view name);

} // namespace sys
