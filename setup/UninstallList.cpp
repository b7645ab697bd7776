/*
 * Collects the paths an installation has to take back later and converts them to and from a text
 * of one item a line. Every Add method, Merge and Read go through AddOnce, so the same checks
 * apply to paths from the program and from a file. Write puts out the vectors as they are, grouped
 * by kind and in the order of adding.
 */
#include "setup/UninstallList.h"

#include "platform/sys/files/FileBytes.h"

#include <algorithm>
#include <sstream>

namespace setup {
namespace {

constexpr std::size_t kLargestList = 1 << 20;

void AddOnce(std::vector<std::string>& items, const std::string& path) {
    // A line break would split the item into two lines when written, and a relative path would
    // mean another place in another working directory.
    if (path.empty() || path.front() != '/' || path.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    if (std::find(items.begin(), items.end(), path) == items.end()) {
        items.push_back(path);
    }
}

} // namespace

void UninstallList::AddFile(const std::string& path) {
    AddOnce(files, path);
}

void UninstallList::AddFolder(const std::string& path) {
    AddOnce(folders, path);
}

void UninstallList::AddMimeDefault(const std::string& listPath) {
    AddOnce(mimeDefaults, listPath);
}

void UninstallList::AddMimeDatabase(const std::string& folder) {
    AddOnce(mimeDatabases, folder);
}

// Items already present keep their position; new ones follow in the other list's order.
void UninstallList::Merge(const UninstallList& other) {
    for (const std::string& path : other.files) {
        AddFile(path);
    }
    for (const std::string& path : other.folders) {
        AddFolder(path);
    }
    for (const std::string& path : other.mimeDefaults) {
        AddMimeDefault(path);
    }
    for (const std::string& path : other.mimeDatabases) {
        AddMimeDatabase(path);
    }
}

UninstallList UninstallList::Read(const std::string& path) {
    UninstallList list;
    const std::optional<std::string> bytes = sys::ReadFileBytes(path, kLargestList);
    if (!bytes) {
        return list;
    }
    std::istringstream lines(*bytes);
    std::string line;
    while (std::getline(lines, line)) {
        // The shortest usable line is a letter, a tab and one character of path. "F\t/opt/VELM"
        // passes, and substr(2) leaves "/opt/VELM".
        if (line.size() < 3 || line[1] != '\t') {
            continue;
        }
        // A carriage return at the end of a line stays in the item, and AddOnce then refuses it.
        const std::string item = line.substr(2);
        switch (line[0]) {
        case 'F':
            list.AddFile(item);
            break;
        case 'D':
            list.AddFolder(item);
            break;
        case 'M':
            list.AddMimeDefault(item);
            break;
        case 'U':
            list.AddMimeDatabase(item);
            break;
        default:
            break;
        }
    }
    return list;
}

// Does not check the items again: a path put into the public vectors directly, without an Add
// method, is written as it stands.
bool UninstallList::Write(const std::string& path) const {
    std::string text;
    const auto add = [&text](char kind, const std::vector<std::string>& items) {
        for (const std::string& item : items) {
            text += std::string(1, kind) + "\t" + item + "\n";
        }
    };
    // The letters must match the cases in Read, which skips the ones it does not know.
    add('F', files);
    add('D', folders);
    add('M', mimeDefaults);
    add('U', mimeDatabases);
    return sys::ReplaceFileBytes(path, text);
}

} // namespace setup
