#pragma once

#include <sys/types.h>

#include <string>

// Where an installation puts what lies outside its folder. A user installs for themselves: the folder
// ~/VELM, the menu entry and the file type in their own data folder, the default program in their own
// list. Root installs for the machine: /opt/VELM, the entries under the first shared data folder, and
// the folders the program writes into (data/, Temp/, Templates/) given to the user who ran sudo.
namespace setup {

struct InstallLocations {
    bool asRoot = false;
    std::string defaultFolder;
    std::string desktopFolder;
    std::string applicationsFolder; // menu entries and the file type's handler
    std::string mimeFolder;         // the shared-mime-info database with its packages/ folder
    std::string mimeAppsList;       // the list that names the default program of a file type
    uid_t ownerUid = static_cast<uid_t>(-1);
    gid_t ownerGid = static_cast<gid_t>(-1);

    bool HasOwner() const { return ownerUid != static_cast<uid_t>(-1); }

    // The locations of this process's user, from the XDG variables and their defaults.
    static InstallLocations ForThisProcess();
};

} // namespace setup
