/*
 * Tests the mount table functions on a fixed text and the drive functions of CFuncFile on the
 * machine that runs the tests. ParseMountInfo turns the text into entries, which DriveTypeOfMount
 * classifies and MountHolding searches by path. The tests on the real machine can only check
 * relations, such as an existing folder or a size above zero, because the values differ from one
 * machine to the next.
 */
#include "common/file/CFuncFile.h"
#include "common/file/MountTable.h"

#include <gtest/gtest.h>

namespace {

// Lines as the kernel writes them; the second has optional fields, the third a blank in its path.
constexpr const char* kMountInfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                   "23 22 0:21 / /proc rw,nosuid shared:12 master:1 - proc proc rw\n"
                                   "30 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                                   "31 22 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
                                   "32 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
                                   "33 22 0:25 / /run rw - tmpfs tmpfs rw\n"
                                   "34 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                                   "broken line\n"
                                   "35 22 8:2 / /home rw - ext4 /dev/sda2 rw\n";

TEST(MountTable, ParsesMountInfo) {
    auto mounts = ParseMountInfo(kMountInfo);
    // Nine lines go in and eight entries come out: the broken line is dropped without ending the
    // parse, so /home, the ninth line, is entry 7.
    ASSERT_EQ(mounts.size(), 8u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[1].fileSystem, "proc");
    // The kernel writes a blank in a path as the octal escape \040, which the parser must turn
    // back.
    EXPECT_EQ(mounts[2].mountPoint, "/media/usb stick");
    EXPECT_EQ(mounts[3].source, "server:/export");
    EXPECT_EQ(mounts[7].mountPoint, "/home");
}

TEST(MountTable, DriveTypes) {
    auto mounts = ParseMountInfo(kMountInfo);
    // Stands in for the question whether a device is removable, so the result doesn't depend on
    // the hardware present.
    auto removable = [](const std::string& device) { return device == "/dev/sdb1"; };
    std::vector<int> types;
    for (const auto& mount : mounts) {
        types.push_back(DriveTypeOfMount(mount, removable));
    }
    // The order is that of the parsed entries. Both proc and the squashfs loop mount come out as
    // unknown, and only the callback's answer separates the stick from a fixed disk.
    EXPECT_EQ(types, (std::vector<int>{CFuncFile::kDriveFixed, CFuncFile::kDriveUnknown, CFuncFile::kDriveRemovable,
                                       CFuncFile::kDriveRemote, CFuncFile::kDriveCdRom, CFuncFile::kDriveRamDisk,
                                       CFuncFile::kDriveUnknown, CFuncFile::kDriveFixed}));
    // The source of an overlay root is no device path, yet it must count as a fixed drive.
    EXPECT_EQ(DriveTypeOfMount(MountEntry{"/", "overlay", "overlay"}, removable), CFuncFile::kDriveFixed);
}

TEST(MountTable, MountHoldingAPath) {
    auto mounts = ParseMountInfo(kMountInfo);
    EXPECT_EQ(MountHolding(mounts, "/home/user/x")->mountPoint, "/home");
    EXPECT_EQ(MountHolding(mounts, "/home")->mountPoint, "/home");
    // The text "/home" begins "/homework" too, but a mount holds a path only up to a whole folder
    // name, so the root is the answer.
    EXPECT_EQ(MountHolding(mounts, "/homework")->mountPoint, "/");
    EXPECT_EQ(MountHolding({}, "/x"), nullptr);
}

TEST(Drives, SystemFolderAndDrivesOfThisMachine) {
    const std::string system = CFuncFile::GetSystemDirectoryPath();
    EXPECT_TRUE(CFuncFile::IsDirectory(system));
    const std::string systemDrive = CFuncFile::GetSystemDriveLetter();
    EXPECT_TRUE(CFuncFile::IsDirectory(systemDrive));
    EXPECT_EQ(systemDrive[0], '/');
    EXPECT_TRUE(CFuncFile::IsDirectory(CFuncFile::GetFirstNonSystemDrive()));

    CFuncFile file;
    file.RefreshDriveList();
    // A copy, so the second refresh below can't change it.
    const auto first = file.GetDriveList();
    ASSERT_FALSE(first.empty());
    // Refreshing appends to the list without clearing it, hence twice the entries after the second
    // call.
    file.RefreshDriveList();
    EXPECT_EQ(file.GetDriveList().size(), 2 * first.size());
    bool hasRoot = false;
    for (const auto& drive : first) {
        hasRoot = hasRoot || (drive.root == "/" && drive.type == CFuncFile::kDriveFixed);
    }
    EXPECT_TRUE(hasRoot);
}

TEST(Drives, DiskSpace) {
    const std::uint64_t total = CFuncFile::GetDiskSpace("/", false);
    EXPECT_GT(total, 0u);
    EXPECT_LE(CFuncFile::GetDiskSpace("/", true), total);
    // A folder that doesn't exist gives 0, or an empty label, as its answer.
    EXPECT_EQ(CFuncFile::GetDiskSpace("/no/such/folder", false), 0u);
    EXPECT_EQ(CFuncFile::GetVolumeLabel("/no/such/folder"), "");
}

} // namespace
