/*
 * Puts the program on the desktop and ties a file extension to it, noting each written file in the
 * caller's list so that it can be taken back. WriteShortcuts treats its two folders independently.
 * RegisterFileType goes step by step through MIME package, handler entry and default program,
 * refreshing each database after its file is written, and stops at the first write that fails. The
 * static name functions depend on the extension alone, so the uninstaller arrives at the same
 * names without anything being stored.
 */
#include "setup/DesktopEntries.h"

#include "common/system/CFuncSystem.h"
#include "platform/sys/DesktopShortcut.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/Processes.h"
#include "setup/MimeAppsList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace setup {
namespace {

constexpr const char* kEntryPrefix = "velm-";

std::string Bare(const std::string& extension) {
    // ".VDQ" gives "vdq". Text that is empty or all dots starts at its size and gives ""; passing
    // npos to substr would throw instead.
    std::string bare = extension.substr(
        extension.find_first_not_of('.') == std::string::npos ? extension.size() : extension.find_first_not_of('.'));
    std::transform(bare.begin(), bare.end(), bare.begin(), [](unsigned char c) { return std::tolower(c); });
    return bare;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Asks for the folder's presence because create_directories also returns false when it already
    // existed.
    return std::filesystem::is_directory(folder, error);
}

// Text of an entry's value: backslashes and line breaks escaped.
std::string EntryValue(std::string text) {
    // A raw line break would end the value and turn the rest into a line of its own. Carriage
    // returns are dropped.
    std::string value;
    for (char c : text) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\n') {
            value += "\\n";
        } else if (c != '\r') {
            value += c;
        }
    }
    return value;
}

// Runs a desktop tool and waits; false when it failed or is not installed.
bool RunTool(const std::vector<std::string>& argv) {
    return sys::Spawn(argv, sys::SpawnOptions{false, true}) == 0;
}

} // namespace

bool WriteShortcuts(const std::string& programPath, const std::string& iconPath, const InstallLocations& where,
                    UninstallList& list) {
    bool written = true;
    // The desktop is the user's own, also under sudo.
    const struct {
        const std::string& folder;
        bool usersOwn;
    } places[] = {{where.desktopFolder, true}, {where.applicationsFolder, false}};
    for (const auto& [folder, usersOwn] : places) {
        // Lives for one pass of the loop, so root's identity is back before the applications
        // folder is written, also after a continue.
        std::optional<OwnerIdentity> owner;
        if (usersOwn) {
            owner.emplace(where);
        }
        // The order matters: the folder is made last, once the identity is taken, so a new desktop
        // folder belongs to the user. A place that fails does not keep the other from being tried.
        if (folder.empty() || (owner && !owner->Taken()) || !MakeFolder(folder)) {
            written = false;
            continue;
        }
        const std::string entry = folder + "/" + kShortcutFileName;
        if (CFuncSystem::CreateShortcut(entry, programPath, kShortcutDescription, iconPath)) {
            list.AddFile(entry);
        } else {
            written = false;
        }
    }
    return written;
}

std::string CFileTypeRegistrar::MimeTypeOf(const std::string& extension) {
    return "application/x-" + Bare(extension);
}

std::string CFileTypeRegistrar::DescriptionOf(const std::string& extension) {
    return Upper(Bare(extension)) + " Document";
}

std::string CFileTypeRegistrar::HandlerIdOf(const std::string& extension) {
    return kEntryPrefix + Bare(extension) + ".desktop";
}

std::string CFileTypeRegistrar::PackageNameOf(const std::string& extension) {
    return kEntryPrefix + Bare(extension) + ".xml";
}

void CFileTypeRegistrar::RegisterFileType(const std::string& extension, const std::string& programPath,
                                          const std::string& iconPath) {
    // Cleared first, so each early return below leaves it false even after an earlier success.
    m_bRegistered = false;
    const std::string bare = Bare(extension);
    // The extension goes unescaped into file names, the XML and the glob pattern, so just letters
    // and digits are let through.
    if (bare.empty() || !std::all_of(bare.begin(), bare.end(), [](unsigned char c) { return std::isalnum(c); })) {
        return;
    }
    const std::string mimeType = MimeTypeOf(extension);
    const std::string packages = m_where.mimeFolder + "/packages";
    // Both folders are made before either file is written, so a missing folder leaves no half
    // registration.
    if (!MakeFolder(packages) || !MakeFolder(m_where.applicationsFolder)) {
        return;
    }
    const std::string package = packages + "/" + PackageNameOf(extension);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"" +
                            mimeType + "\">\n    <comment>" + DescriptionOf(extension) +
                            "</comment>\n    <glob pattern=\"*." + bare + "\"/>\n  </mime-type>\n</mime-info>\n";
    if (!sys::ReplaceFileBytes(package, xml)) {
        return;
    }
    // Noted right after the write: if a later step fails, the package is still known to the
    // uninstaller.
    m_list.AddFile(package);
    m_list.AddMimeDatabase(m_where.mimeFolder);
    // The result is ignored here and for the desktop database, so a missing tool does not fail the
    // registration.
    UpdateMimeDatabase(m_where.mimeFolder);

    // The handler is hidden from menus: the shortcut is the program's menu entry.
    const std::string handler = m_where.applicationsFolder + "/" + HandlerIdOf(extension);
    // The desktop replaces %f with the path of the one file being opened.
    std::string entry = "[Desktop Entry]\nType=Application\nName=VELM\nComment=" + DescriptionOf(extension) +
                        "\nExec=" + sys::DesktopExecArgument(programPath) + " %f\n";
    if (!iconPath.empty()) {
        entry += "Icon=" + EntryValue(iconPath) + "\n";
    }
    // MimeType is a list whose items end in a semicolon, hence the one after a single type.
    entry += "NoDisplay=true\nMimeType=" + mimeType + ";\n";
    if (!sys::ReplaceFileBytes(handler, entry)) {
        return;
    }
    m_list.AddFile(handler);
    UpdateDesktopDatabase(m_where.applicationsFolder);

    // A type that another program already opens is left to it.
    if (ClaimDefaultEntry(m_where.mimeAppsList, mimeType, HandlerIdOf(extension))) {
        // Noted only when claimed, so a default left to another program does not send the
        // uninstaller to this list.
        m_list.AddMimeDefault(m_where.mimeAppsList);
    }
    m_bRegistered = true;
}

bool UpdateMimeDatabase(const std::string& mimeFolder) {
    return RunTool({"update-mime-database", mimeFolder});
}

bool UpdateDesktopDatabase(const std::string& applicationsFolder) {
    return RunTool({"update-desktop-database", "-q", applicationsFolder});
}

} // namespace setup
