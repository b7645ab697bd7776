/*
 * Finds the default program for a file type by reading the desktop's association lists in order of
 * precedence. The environment gives the user's and the system's folders, ListFiles turns them into
 * candidate file paths, DefaultsIn reads the entries one file has for the type, and the first
 * entry that is installed wins. Nothing is cached, so each call reads the environment and the
 * files anew; a list that is missing just yields no entries.
 */
#include "platform/sys/MimeDefaults.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sys {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Empty pieces are dropped: "a::b" split at ':' gives "a" and "b". The min turns a search that
// finds nothing into the end of the text, and start then moves past the size, which ends the loop.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string Home() {
    return Env("HOME");
}

// An empty variable counts like an unset one, since Env gives "" for both.
std::string ConfigHome() {
    const std::string value = Env("XDG_CONFIG_HOME");
    return !value.empty() ? value : Home() + "/.config";
}

std::vector<std::string> ConfigDirs() {
    const std::string value = Env("XDG_CONFIG_DIRS");
    return SplitList(!value.empty() ? value : "/etc/xdg", ':');
}

std::string DataHome() {
    const std::string value = Env("XDG_DATA_HOME");
    return !value.empty() ? value : Home() + "/.local/share";
}

std::vector<std::string> DataDirs() {
    const std::string value = Env("XDG_DATA_DIRS");
    return SplitList(!value.empty() ? value : "/usr/local/share:/usr/share", ':');
}

// Lower-cased because the list files are named that way: "ubuntu:GNOME" makes
// "ubuntu-mimeapps.list" and "gnome-mimeapps.list", which ListFiles puts before the plain
// "mimeapps.list" of the same folder.
std::vector<std::string> DesktopNames() {
    std::vector<std::string> names = SplitList(Env("XDG_CURRENT_DESKTOP"), ':');
    for (std::string& name : names) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    return names;
}

// The lists in the order the MIME applications standard gives.
std::vector<std::string> ListFiles() {
    std::vector<std::string> files;
    auto addFolder = [&](const std::string& folder, const std::string& file) {
        for (const std::string& desktop : DesktopNames()) {
            files.push_back(folder + "/" + desktop + "-" + file);
        }
        files.push_back(folder + "/" + file);
    };
    addFolder(ConfigHome(), "mimeapps.list");
    for (const std::string& dir : ConfigDirs()) {
        addFolder(dir, "mimeapps.list");
    }
    addFolder(DataHome() + "/applications", "mimeapps.list");
    for (const std::string& dir : DataDirs()) {
        addFolder(dir + "/applications", "mimeapps.list");
    }
    // The older name of the system's defaults.
    files.push_back(DataHome() + "/applications/defaults.list");
    for (const std::string& dir : DataDirs()) {
        files.push_back(dir + "/applications/defaults.list");
    }
    return files;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The entries of the MIME type in the file's "Default Applications" group, in order.
std::vector<std::string> DefaultsIn(const std::string& file, std::string_view mimeType) {
    std::ifstream in(file);
    std::string line;
    bool inDefaults = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Another group's header switches this off again, so the same MIME type listed under
            // that group is passed over.
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const std::string::size_type equals = line.find('=');
        if (inDefaults && equals != std::string::npos && Trim(line.substr(0, equals)) == mimeType) {
            std::vector<std::string> ids;
            for (const std::string& id : SplitList(line.substr(equals + 1), ';')) {
                if (!Trim(id).empty()) {
                    ids.push_back(Trim(id));
                }
            }
            // The first line for the type settles the file, even with no ids on it; a repeated key
            // further down is not read.
            return ids;
        }
    }
    return {};
}

} // namespace

std::string DefaultDesktopEntryFor(std::string_view mimeType) {
    if (mimeType.empty()) {
        return {};
    }
    for (const std::string& file : ListFiles()) {
        for (const std::string& id : DefaultsIn(file, mimeType)) {
            // An id that is not installed is passed over for the next one on the line, then for
            // the next list.
            if (IsDesktopEntryInstalled(id)) {
                return id;
            }
        }
    }
    return {};
}

bool IsDesktopEntryInstalled(std::string_view desktopId) {
    // A slash would make the id a path into another folder rather than a file name in
    // "applications".
    if (desktopId.empty() || desktopId.find('/') != std::string_view::npos) {
        return false;
    }
    std::error_code error;
    std::vector<std::string> folders{DataHome()};
    for (const std::string& dir : DataDirs()) {
        folders.push_back(dir);
    }
    for (const std::string& folder : folders) {
        // With the error argument, a folder that is missing or unreadable counts as a miss instead
        // of throwing.
        if (std::filesystem::is_regular_file(folder + "/applications/" + std::string(desktopId), error)) {
            return true;
        }
    }
    return false;
}

} // namespace sys
