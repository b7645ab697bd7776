#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The file systems mounted on the machine, as /proc/self/mountinfo lists them.
struct MountEntry {
    std::string mountPoint;
    std::string fileSystem; // "ext4", "nfs4", ...
    std::string source;     // "/dev/sda1", "server:/share", ...
};

// The entries of a mountinfo text in its order; malformed lines are left out.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mounts of this machine; empty when the table cannot be read.
std::vector<MountEntry> ReadMountTable();

// The drive type of a mount (see CFuncFile::kDrive...), or 0 for the system's own pseudo file systems.
// isRemovable tells whether a block device such as "/dev/sdb1" sits on removable media.
int DriveTypeOfMount(const MountEntry& mount, const std::function<bool(const std::string& device)>& isRemovable);

// Whether the block device sits on removable media (by its system attributes).
bool IsRemovableDevice(const std::string& device);

// The mount whose mount point holds the path (the longest that is a prefix of it), or null.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, std::string_view path);
