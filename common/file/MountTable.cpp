/*
 * Turns the kernel's mount list into entries, finds the mount that holds a path and sorts a mount
 * into a drive type. ReadMountTable passes the text to ParseMountInfo, and MountHolding searches
 * the resulting vector. The pointer it returns points into that vector, so the vector must outlive
 * it unchanged. DriveTypeOfMount takes its test for removable media as a function;
 * IsRemovableDevice fits there.
 */
#include "common/file/MountTable.h"

#include "common/file/CFuncFile.h"
#include "platform/sys/files/FileBytes.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

constexpr std::size_t kLargestTable = 4 * 1024 * 1024;

constexpr std::array<std::string_view, 14> kNetworkFileSystems{
    "nfs",  "nfs4",      "cifs", "smb3",       "smbfs", "ncpfs",       "afs",
    "ceph", "glusterfs", "9p",   "fuse.sshfs", "davfs", "fuse.davfs2", "fuse.glusterfs"};
constexpr std::array<std::string_view, 2> kDiscFileSystems{"iso9660", "udf"};
constexpr std::array<std::string_view, 2> kMemoryFileSystems{"tmpfs", "ramfs"};
// Read-only images of installed software, not drives of the user's.
constexpr std::array<std::string_view, 2> kImageFileSystems{"squashfs", "erofs"};

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

// mountinfo writes blanks, tabs, new lines and backslashes as three octal digits after a backslash.
std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Decodes only when three octal digits really follow: "My\040Disk" gives 0 * 64 + 4 * 8 +
        // 0 = 32, a blank. Any other backslash is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            out.push_back(
                static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::string ReadSmallFile(const std::string& path) {
    return sys::ReadFileBytes(path, 4096).value_or(std::string());
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) {
            parts.push_back(part);
        }
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, ...
        std::size_t separator = 6;
        // The number of optional fields varies, so the "-" has to be searched for. In "36 35 98:0
        // / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is part 7, which puts the type at 8 and the
        // source at 9.
        while (separator < parts.size() && parts[separator] != "-") {
            ++separator;
        }
        // Without a "-" the separator equals the number of parts, so such a line is dropped here
        // as well.
        if (parts.size() < 7 || separator + 2 >= parts.size()) {
            continue;
        }
        mounts.push_back(MountEntry{Unescape(parts[4]), parts[separator + 1], Unescape(parts[separator + 2])});
    }
    return mounts;
}

std::vector<MountEntry> ReadMountTable() {
    return ParseMountInfo(sys::ReadFileBytes("/proc/self/mountinfo", kLargestTable).value_or(std::string()));
}

int DriveTypeOfMount(const MountEntry& mount, const std::function<bool(const std::string& device)>& isRemovable) {
    // The file system's name is tested before the source, since discs and images have sources
    // under /dev/ too: squashfs on /dev/loop0 must not come out as a fixed drive.
    if (IsOneOf(kNetworkFileSystems, mount.fileSystem)) {
        return CFuncFile::kDriveRemote;
    }
    if (IsOneOf(kDiscFileSystems, mount.fileSystem)) {
        return CFuncFile::kDriveCdRom;
    }
    if (IsOneOf(kMemoryFileSystems, mount.fileSystem)) {
        return CFuncFile::kDriveRamDisk;
    }
    if (IsOneOf(kImageFileSystems, mount.fileSystem)) {
        return CFuncFile::kDriveUnknown;
    }
    if (mount.source.rfind("/dev/", 0) == 0) {
        return isRemovable(mount.source) ? CFuncFile::kDriveRemovable : CFuncFile::kDriveFixed;
    }
    // The root is the system's disk whatever stands under it (an overlay in a container, for one).
    return mount.mountPoint == "/" ? CFuncFile::kDriveFixed : CFuncFile::kDriveUnknown;
}

bool IsRemovableDevice(const std::string& device) {
    char resolved[PATH_MAX];
    // The device may be a link such as one under /dev/disk/by-uuid, but /sys/class/block goes by
    // the kernel's own name, so the link is resolved first.
    if (::realpath(device.c_str(), resolved) == nullptr) {
        return false;
    }
    std::string name = resolved;
    name = name.substr(name.rfind('/') + 1);
    // A partition's own folder has no "removable" attribute; its disk's folder, one up, has.
    for (std::string attribute :
         {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
        // For "sdb1" the first path does not exist. /sys/class/block/sdb1 is itself a link into
        // the folder of sdb, so ".." from there leads to the disk.
        std::string value = ReadSmallFile(attribute);
        if (!value.empty()) {
            return value[0] == '1';
        }
    }
    return false;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, std::string_view path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        std::string_view point = mount.mountPoint;
        // The slash after the prefix is required: "/media/usb" holds "/media/usb/a" but not
        // "/media/usb2".
        bool holds = point == "/" || path == point ||
                     (path.size() > point.size() && path.substr(0, point.size()) == point && path[point.size()] == '/');
        // Of mounts on the same point, the last one is on top.
        if (holds && (best == nullptr || point.size() >= best->mountPoint.size())) {
            best = &mount;
        }
    }
    return best;
}
