#pragma once

#include "setup/InstallLocations.h"
#include "setup/UninstallList.h"

#include <string>

// The installation's places on the desktop: the program's shortcut on the desktop and in the
// applications menu, and the offline archive's file type opened by the program.
namespace setup {

inline constexpr const char* kShortcutFileName = "VELM.desktop";
inline constexpr const char* kShortcutDescription = "VELM";

// Writes the shortcut on the desktop and in the applications folder (folders made as needed); the
// files go into the list. False when one could not be written.
[[nodiscard]] bool WriteShortcuts(const std::string& programPath, const std::string& iconPath,
                                  const InstallLocations& where, UninstallList& list);

// Associates a file extension with the program: a MIME type "application/x-<ext>" described as
// "<EXT> Document" in a MIME package of its own, a hidden desktop entry that opens such a file with the
// program, and that entry as the type's default unless another program already is. The MIME database is
// brought up to date. Everything written goes into the list.
class CFileTypeRegistrar {
public:
    CFileTypeRegistrar(const InstallLocations& where, UninstallList& list) : m_where(where), m_list(list) {}

    void RegisterFileType(const std::string& extension, const std::string& programPath, const std::string& iconPath);

    // The names the registration uses for an extension (".vdq" -> "application/x-vdq", ...).
    static std::string MimeTypeOf(const std::string& extension);
    static std::string DescriptionOf(const std::string& extension);
    static std::string HandlerIdOf(const std::string& extension);
    static std::string PackageNameOf(const std::string& extension);

    bool m_bRegistered = false; // all written (the default may still belong to another program)

private:
    const InstallLocations& m_where;
    UninstallList& m_list;
};

// Runs update-mime-database on the folder; false when it failed or is not installed.
bool UpdateMimeDatabase(const std::string& mimeFolder);

// The cache of an applications folder that maps MIME types to its entries.
inline constexpr const char* kDesktopTypeCache = "mimeinfo.cache";
// Runs update-desktop-database on the applications folder; false when it failed or is not installed.
bool UpdateDesktopDatabase(const std::string& applicationsFolder);

} // namespace setup
