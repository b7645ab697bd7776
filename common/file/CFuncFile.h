#pragma once

#include "common/CFuncBase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// Paths, files and folders. Paths use "/"; no function normalises a path, resolves a relative one or
// changes case, and names compare case-sensitively. Recursive work never follows a symbolic link: a
// link met inside a folder is handled as an entry of that folder, never as the folder it points to.
// "Drives" are the file systems mounted on the machine, each named by its mount point.
class CFuncFile : public CFuncBase {
public:
    // Drive types as the system reports them.
    static constexpr int kDriveUnknown = 0;
    static constexpr int kDriveRemovable = 2;
    static constexpr int kDriveFixed = 3;
    static constexpr int kDriveRemote = 4;
    static constexpr int kDriveCdRom = 5;
    static constexpr int kDriveRamDisk = 6;

    struct DriveRecord {
        int type = kDriveUnknown;
        std::string name; // volume label of a fixed drive, source of a network drive, else empty
        std::string root; // mount point
    };

    CFuncFile() = default;
    ~CFuncFile() override;

    // Path parts.
    static std::string GetFolderOfPath(std::string_view path, bool withTrailingSlash);
    static std::string GetFileTitleFromPath(std::string_view path, bool withExtension);
    static std::string GetFileNameFromPath(std::string_view path);
    static std::string GetFileExtension(std::string_view path);

    // Tests. Patterns may hold "*" and "?" in their last part.
    static bool PathExists(std::string_view path);
    static bool IsDirectory(std::string_view path);
    static bool FolderHasNoMatch(std::string_view folder, std::string_view pattern);

    // Folder trees.
    [[nodiscard]] static bool CreateFolderPath(std::string_view path);
    // Deletes every file below the folder and keeps the folders; read-only files (no write permission
    // bit) stay. A folder given as a symbolic link is left alone. Always true.
    static bool DeleteFolderFiles(std::string_view folder);
    // Deletes everything below the folder, then the folder; true when the folder itself is gone.
    [[nodiscard]] static bool DeleteFolderTree(std::string_view folder);
    // Appends the full path of every file below the folder whose path contains the pattern (every file
    // for an empty pattern), entries in name order, a sub-folder's files where the sub-folder is met.
    static void ListFiles(std::string_view folder, std::vector<std::string>& files, std::string_view pattern);
    static void ListJpegFiles(std::string_view folder, std::vector<std::string>& files);

    // Sizes.
    static std::uint64_t GetFileSizeByPath(std::string_view path);
    static std::uint64_t GetFolderSize(std::string_view folder);
    static std::string FormatFileSize(std::int64_t size);
    static std::string FormatNumberWithCommas(std::uint64_t number);

    // The four-part version stamp of one of our program files (see VersionStamp.h), "" when it has none.
    static std::string GetFileVersionString(std::string_view path);

    // The system's library folder, the drive (mount point) that holds it, and the first other fixed
    // drive in name order (the system drive when there is none).
    static std::string GetSystemDirectoryPath();
    static std::string GetSystemDriveLetter();
    static std::string GetFirstNonSystemDrive();
    // Total free bytes with the flag, else the total size; 0 when the system cannot tell.
    static std::uint64_t GetDiskSpace(std::string_view root, bool freeSpace);
    static std::string GetVolumeLabel(std::string_view root);
    // Appends one record per drive; the list is not cleared first.
    void RefreshDriveList();
    const std::vector<DriveRecord>& GetDriveList() const { return m_driveList; }

    // The folder browser (see FolderBrowser.h): true and the chosen folder in the path when the user
    // chose one; the path stays as it was otherwise.
    static bool BrowseForFolder(std::string& path, QWidget* owner, std::string_view title);
    static bool BrowseForFolderSimple(std::string& path, QWidget* owner, std::string_view title);

    // Copies a file or a folder tree (or the entries a pattern matches) into a folder or onto a new
    // name, without questions; a name that is taken gets a copy name beside it. True when all copied.
    [[nodiscard]] static bool CopyByShell(std::string_view source, std::string_view target);
    // Loads the control module by its path, calls its DllRegisterServer and unloads it.
    static bool RegisterComServer(std::string_view path);
    // Appends a time-stamped line to "deug.txt" in the current folder.
    static void AppendDebugLine(std::string_view text);

private:
    std::vector<DriveRecord> m_driveList;
};
