#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where an installation puts what lies outside its folder. A user installs for themselves: the folder
// ~/VELM, the menu entry and the file type in their own data folder, the default program in their own
// list. Root installs for the machine: /opt/VELM, the entries under the first shared data folder, and
// the folders the program writes into (data/, Temp/, Templates/) given to the user who ran sudo; what
// belongs to that user (the program's settings, the shortcut on the desktop) goes into that user's home,
// written as that user.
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
    std::string ownerHome; // the home of the user who ran sudo; "" when unknown

    bool HasOwner() const { return ownerUid != static_cast<uid_t>(-1); }
    // Whether the user's own files are written for the user who ran sudo rather than this process's user.
    bool WritesForOwner() const { return asRoot && HasOwner() && !ownerHome.empty(); }

    // The locations of this process's user, from the XDG variables and their defaults; under sudo the
    // desktop is that of the user who ran it.
    static InstallLocations ForThisProcess();
};

// The desktop folder of the user with the home: XDG_DESKTOP_DIR of the user's
// ~/.config/user-dirs.dirs, else ~/Desktop.
std::string DesktopFolderOfHome(const std::string& home);

// While it lives, the process creates and changes files as the user who ran sudo (its effective user,
// group and groups), so that what it writes into that user's home belongs to the user and no link
// planted there leads root's rights elsewhere. Does nothing unless the locations write for that user.
class OwnerIdentity {
public:
    explicit OwnerIdentity(const InstallLocations& where);
    ~OwnerIdentity();
    OwnerIdentity(const OwnerIdentity&) = delete;
    OwnerIdentity& operator=(const OwnerIdentity&) = delete;

    // False when the identity could not be taken (the writes would then be root's, so callers skip them).
    bool Taken() const { return m_taken; }

private:
    bool m_switched = false;
    bool m_taken = true;
    gid_t m_group = 0;
    std::vector<gid_t> m_groups;
};

} // namespace setup
