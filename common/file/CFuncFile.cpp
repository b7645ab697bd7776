/*
 * Splits paths as plain text, asks the file system about entries and sizes, and formats sizes and
 * numbers for display. The path-part methods never touch the disk, so they work for files that do
 * not exist. PathExists and FolderHasNoMatch share one search helper, which looks at entries
 * without following links, while IsDirectory and GetFileSizeByPath do follow them. No state is
 * kept between calls.
 */
#include "common/file/CFuncFile.h"

#include "common/file/Wildcard.h"
#include "common/text/FormatC.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Whether the system's file search finds an entry for the path, whose last part may be a pattern.
bool FindsEntry(std::string_view path) {
    std::size_t slash = path.rfind('/');
    // The slash is dropped from the folder except for the root: "/tmp/a*" searches "/tmp", "/a*"
    // searches "/", and "a*" the current folder.
    std::string folder = slash == std::string_view::npos ? "." : std::string(path.substr(0, slash == 0 ? 1 : slash));
    std::string_view pattern = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) {
        return false;
    }
    if (!HasWildcard(pattern)) {
        // lstat looks at the entry itself, so a link whose target is gone still counts as found.
        struct stat info {};
        return ::lstat(std::string(path).c_str(), &info) == 0;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        // Without skipping these two, "*" would match in an empty folder and FolderHasNoMatch
        // could not report it as empty.
        if (name != "." && name != ".." && MatchesWildcard(pattern, name)) {
            return true;
        }
    }
    return false;
}

} // namespace

CFuncFile::~CFuncFile() = default;

std::string CFuncFile::GetFolderOfPath(std::string_view path, bool withTrailingSlash) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, withTrailingSlash ? slash + 1 : slash));
}

std::string CFuncFile::GetFileTitleFromPath(std::string_view path, bool withExtension) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view name = path.substr(slash + 1);
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". Without a dot, rfind gives npos
    // and the whole name stays.
    return std::string(withExtension ? name : name.substr(0, name.rfind('.')));
}

std::string CFuncFile::GetFileNameFromPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return {};
    }
    return std::string(path.substr(slash + 1));
}

std::string CFuncFile::GetFileExtension(std::string_view path) {
    std::size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot));
}

bool CFuncFile::PathExists(std::string_view path) {
    // The search finds no entry named by a trailing "/", the root included.
    if (path.empty() || path.back() == '/') {
        return false;
    }
    return FindsEntry(path);
}

bool CFuncFile::IsDirectory(std::string_view path) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder here.
    return !path.empty() && ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CFuncFile::FolderHasNoMatch(std::string_view folder, std::string_view pattern) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    // Also true when the folder is missing or cannot be opened, since the search then finds
    // nothing.
    return !FindsEntry(path.append(pattern));
}

std::uint64_t CFuncFile::GetFileSizeByPath(std::string_view path) {
    struct stat info {};
    // A failure gives 0 as well, so the caller cannot tell it from an empty file.
    if (path.empty() || ::stat(std::string(path).c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string CFuncFile::FormatFileSize(std::int64_t size) {
    constexpr double kKilo = 1024.0;
    constexpr double kMega = 1048576.0;
    constexpr double kGiga = 1073741824.0;
    if (size == 0) {
        return "0";
    }
    if (size < 1024) {
        return FormatC("%dB", static_cast<std::int32_t>(size));
    }
    // Each unit begins exactly at its power of 1024: 1023 gives "1023B", 1024 gives "1.00KB" and
    // 1536 gives "1.50KB".
    if (size < 1048576) {
        return FormatC("%.2fKB", static_cast<double>(size) / kKilo);
    }
    if (size < 1073741824) {
        return FormatC("%.2fMB", static_cast<double>(size) / kMega);
    }
    return FormatC("%.2fGB", static_cast<double>(size) / kGiga);
}

std::string CFuncFile::FormatNumberWithCommas(std::uint64_t number) {
    std::string digits = std::to_string(number);
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 has 6 left at i =
        // 1 and 3 at i = 4, giving "1,234,567". The test i > 0 keeps 123456 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            result += ',';
        }
        result += digits[i];
    }
    return result;
}
