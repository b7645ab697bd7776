/*
 * Reads and edits one type's line in the defaults group of a MIME applications list. Each public
 * call loads the whole file into lines, finds the type's line with FindDefaultLine and, if
 * something has to change, writes all the lines back through WriteLines. Nothing is kept between
 * calls, so every call sees the file as it is then. An entry that belongs to another program is
 * neither replaced nor removed.
 */
#include "setup/MimeAppsList.h"

#include "platform/sys/files/FileBytes.h"

#include <filesystem>
#include <sstream>
#include <vector>

namespace setup {
namespace {

constexpr const char* kDefaultsGroup = "[Default Applications]";
constexpr std::size_t kLargestList = 4 << 20;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    // For "  ab " first is 2 and the last kept character is at 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A list that cannot be read gives no lines, the same as an empty one. A carriage return stays at
// the end of its line, so untouched lines go back as they came.
std::vector<std::string> Lines(const std::string& listPath) {
    std::vector<std::string> lines;
    const std::optional<std::string> bytes = sys::ReadFileBytes(listPath, kLargestList);
    if (bytes) {
        std::istringstream in(*bytes);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool WriteLines(const std::string& listPath, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    std::error_code error;
    // The error is not looked at here: if the folder could not be made, the replacement below
    // decides the result.
    std::filesystem::create_directories(std::filesystem::path(listPath).parent_path(), error);
    return sys::ReplaceFileBytes(listPath, text);
}

// The index of the type's line in the defaults group, or -1; the group's header line in group (or -1).
long FindDefaultLine(const std::vector<std::string>& lines, const std::string& mimeType, long& group) {
    group = -1;
    bool inDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (!line.empty() && line.front() == '[') {
            // Every header line switches the state, so a key of the same name in another group is
            // not taken for the default. The group may occur more than once: the first header is
            // reported, but the lines of each are searched.
            inDefaults = line == kDefaultsGroup;
            if (inDefaults && group < 0) {
                group = static_cast<long>(i);
            }
            continue;
        }
        const auto equals = line.find('=');
        if (inDefaults && equals != std::string::npos && Trim(line.substr(0, equals)) == mimeType) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Expects a line that holds "=", as FindDefaultLine returns. "text/plain = a.desktop;b.desktop;"
// gives "a.desktop"; "text/plain=" gives "", which callers treat as not claimed.
std::string FirstEntry(const std::string& line) {
    const std::string value = Trim(line.substr(line.find('=') + 1));
    return Trim(value.substr(0, value.find(';')));
}

} // namespace

std::string DefaultEntryOf(const std::string& listPath, const std::string& mimeType) {
    const std::vector<std::string> lines = Lines(listPath);
    long group = -1;
    const long at = FindDefaultLine(lines, mimeType, group);
    return at < 0 ? std::string() : FirstEntry(lines[static_cast<std::size_t>(at)]);
}

bool ClaimDefaultEntry(const std::string& listPath, const std::string& mimeType, const std::string& entryId) {
    std::vector<std::string> lines = Lines(listPath);
    long group = -1;
    const long at = FindDefaultLine(lines, mimeType, group);
    const std::string line = mimeType + "=" + entryId + ";";
    if (at >= 0) {
        const std::string current = FirstEntry(lines[static_cast<std::size_t>(at)]);
        if (current == entryId) {
            return true;
        }
        if (!current.empty()) {
            return false;
        }
        // The type has a line without a first entry, so that line is reused and the type does not
        // get a second one.
        lines[static_cast<std::size_t>(at)] = line;
    } else if (group >= 0) {
        // Directly below the header, which keeps the new line inside the group whatever follows
        // it.
        lines.insert(lines.begin() + group + 1, line);
    } else {
        // A blank line sets the new group off from the text before it, unless the list is empty or
        // already ends with one.
        if (!lines.empty() && !Trim(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.emplace_back(kDefaultsGroup);
        lines.push_back(line);
    }
    return WriteLines(listPath, lines);
}

bool ReleaseDefaultEntry(const std::string& listPath, const std::string& mimeType, const std::string& entryId) {
    std::vector<std::string> lines = Lines(listPath);
    long group = -1;
    const long at = FindDefaultLine(lines, mimeType, group);
    // Nothing to remove, or the default now names another entry: the file is left unwritten and
    // the release counts as done.
    if (at < 0 || FirstEntry(lines[static_cast<std::size_t>(at)]) != entryId) {
        return true;
    }
    lines.erase(lines.begin() + at);
    return WriteLines(listPath, lines);
}

} // namespace setup
