// Drives as mount points: the system folder and drive, the first other drive, disk space, volume labels.
#include "common/file/CFuncFile.h"

#include "common/file/MountTable.h"
#include "platform/text/Gbk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Where the system keeps its shared libraries, as the Windows system folder keeps its DLLs.
constexpr const char* kSystemDirectory = "/usr/lib";
constexpr const char* kLabelFolder = "/dev/disk/by-label";
constexpr std::size_t kLongestLabel = 99;

// Resolves links and relative parts; a path that cannot be resolved comes back as given, so
// callers always have something to compare.
std::string RealPath(std::string_view path) {
    char resolved[PATH_MAX];
    return ::realpath(std::string(path).c_str(), resolved) != nullptr ? std::string(resolved) : std::string(path);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The drives of the machine in the mount table's order: one per mount point that is a folder and
// a drive type (memory file systems left out), the later of two mounts on one point winning.
std::vector<std::pair<MountEntry, int>> Drives() {
    std::vector<std::pair<MountEntry, int>> drives;
    for (const MountEntry& mount : ReadMountTable()) {
        int type = DriveTypeOfMount(mount, IsRemovableDevice);
        if (type == CFuncFile::kDriveUnknown || type == CFuncFile::kDriveRamDisk || !IsFolder(mount.mountPoint)) {
            continue;
        }
        // The earlier record is removed and the new one appended, so the drive takes the later
        // mount's place in the order. Mounts skipped above never get here and so do not displace
        // an earlier one.
        std::erase_if(drives, [&](const auto& d) { return d.first.mountPoint == mount.mountPoint; });
        drives.emplace_back(mount, type);
    }
    return drives;
}

// udev writes unusual characters of a label as "\xNN".
std::string UnescapeLabel(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs all four characters; a shorter rest is copied as it stands. "My\x20Disk"
        // becomes "My Disk": i moves 3 here and 1 in the loop header.
        if (name.substr(i, 2) == "\\x" && i + 4 <= name.size()) {
            out.push_back(static_cast<char>(std::strtol(std::string(name.substr(i + 2, 2)).c_str(), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

} // namespace

std::string CFuncFile::GetSystemDirectoryPath() {
    return kSystemDirectory;
}

std::string CFuncFile::GetSystemDriveLetter() {
    auto mounts = ReadMountTable();
    // The library folder is resolved first, so that if it is a link the mount of its real location
    // is found. "/" is the answer when no mount is found.
    const MountEntry* mount = MountHolding(mounts, RealPath(kSystemDirectory));
    return mount != nullptr ? mount->mountPoint : std::string("/");
}

std::string CFuncFile::GetFirstNonSystemDrive() {
    const std::string system = GetSystemDriveLetter();
    std::vector<std::string> fixed;
    for (const auto& [mount, type] : Drives()) {
        if (type == kDriveFixed && mount.mountPoint != system) {
            fixed.push_back(mount.mountPoint);
        }
    }
    // Mount points are compared as strings, so the result does not depend on the mount order.
    return fixed.empty() ? system : *std::min_element(fixed.begin(), fixed.end());
}

std::uint64_t CFuncFile::GetDiskSpace(std::string_view root, bool freeSpace) {
    struct statvfs info {};
    if (root.empty() || ::statvfs(std::string(root).c_str(), &info) != 0) {
        return 0;
    }
    // Block counts are in units of f_frsize. The cast comes first so that the product is 64-bit:
    // 2000000 blocks of 4096 bytes are 8192000000, too much for 32 bits. f_bfree includes blocks
    // reserved for the superuser.
    return static_cast<std::uint64_t>(freeSpace ? info.f_bfree : info.f_blocks) * info.f_frsize;
}

std::string CFuncFile::GetVolumeLabel(std::string_view root) {
    auto mounts = ReadMountTable();
    const std::string point = RealPath(root);
    const MountEntry* mount = nullptr;
    // There is no early exit: the last mount on the point wins, as in Drives. The pointer refers
    // into mounts, which must stay alive and unchanged while it is used.
    for (const MountEntry& m : mounts) {
        if (m.mountPoint == point) {
            mount = &m;
        }
    }
    // Only sources that are device nodes are looked up; a network share, for example, has no entry
    // in the label folder.
    if (mount == nullptr || mount->source.rfind("/dev/", 0) != 0) {
        return {};
    }
    const std::string device = RealPath(mount->source);
    std::unique_ptr<DIR, int (*)(DIR*)> labels(::opendir(kLabelFolder), ::closedir);
    if (!labels) {
        return {};
    }
    while (const dirent* entry = ::readdir(labels.get())) {
        std::string name = entry->d_name;
        // The entries are links named after the labels. Both sides are resolved to the real device
        // node, since the mount table may name the device by another link.
        if (name != "." && name != ".." && RealPath(std::string(kLabelFolder) + "/" + name) == device) {
            return text::CutGbk(UnescapeLabel(name), kLongestLabel);
        }
    }
    return {};
}

// Takes the drives in the order Drives gives them. Each fixed drive makes GetVolumeLabel read the
// mount table again, so the cost grows with their number.
void CFuncFile::RefreshDriveList() {
    for (const auto& [mount, type] : Drives()) {
        DriveRecord record;
        record.type = type;
        record.root = mount.mountPoint;
        if (type == kDriveFixed) {
            record.name = GetVolumeLabel(mount.mountPoint);
        } else if (type == kDriveRemote) {
            record.name = mount.source;
        }
        m_driveList.push_back(std::move(record));
    }
}
