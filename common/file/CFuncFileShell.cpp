// The file helpers that reach the desktop: folder browsers, copies by the shell, registering a component,
// the debug file.
#include "common/file/CFuncFile.h"

#include "common/file/FolderBrowser.h"
#include "common/file/Wildcard.h"
#include "common/text/FormatC.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The name a copy takes when its own name is taken, as a Chinese desktop names it.
constexpr const char* kCopySuffix = " - 副本";
constexpr const char* kDebugFile = "deug.txt";

// Looks at the entry itself, so a dangling link still occupies its name. A path that cannot be
// examined counts as absent.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// "name - 副本.ext", then "name - 副本 (2).ext", ... beside the taken name.
fs::path FreeName(const fs::path& taken) {
    // Only the last extension is kept apart: "a.tar.gz" becomes "a.tar - 副本.gz". The number
    // appears from the second try on.
    const std::string stem = taken.stem().string();
    const std::string extension = taken.extension().string();
    for (int n = 1;; ++n) {
        std::string name = stem + kCopySuffix + (n == 1 ? std::string() : FormatC(" (%d)", n)) + extension;
        fs::path candidate = taken.parent_path() / name;
        if (!Exists(candidate)) {
            return candidate;
        }
    }
}

// Compares whole path components after resolving links, so "/a/bc" is not inside "/a/b", while a
// folder does count as inside itself. weakly_canonical also accepts an inner path that does not
// exist yet, as a copy's destination does not.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    fs::path a = fs::weakly_canonical(inner, error);
    fs::path b = fs::weakly_canonical(outer, error);
    auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch.first == b.end();
}

bool CopyOne(const fs::path& source, fs::path destination) {
    // An existing entry is never overwritten. The new name must be settled before the check below:
    // copying "/a" onto "/a" becomes "/a - 副本", which lies outside the source and is allowed.
    if (Exists(destination)) {
        destination = FreeName(destination);
    }
    std::error_code error;
    // The status of the entry itself is asked, so a link to a folder takes the other branch and is
    // copied as a link.
    if (fs::is_directory(fs::symlink_status(source, error))) {
        // Copying "/a" to "/a/b" would make the recursive copy meet its own output.
        if (IsInside(destination, source)) {
            return false;
        }
        fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    } else {
        fs::copy(source, destination, fs::copy_options::copy_symlinks, error);
    }
    return !error;
}

} // namespace

bool CFuncFile::BrowseForFolder(std::string& path, QWidget* owner, std::string_view title) {
    auto chosen = BrowseFolder(FolderBrowseRequest{owner, std::string(title), path, true});
    // An empty choice counts as none here, whereas BrowseForFolderSimple accepts it. That method
    // also does not pass the caller's current path to the browser.
    if (!chosen || chosen->empty()) {
        return false;
    }
    path = *chosen;
    return true;
}

bool CFuncFile::BrowseForFolderSimple(std::string& path, QWidget* owner, std::string_view title) {
    auto chosen = BrowseFolder(FolderBrowseRequest{owner, std::string(title), std::string(), false});
    if (!chosen) {
        return false;
    }
    path = *chosen;
    return true;
}

bool CFuncFile::CopyByShell(std::string_view source, std::string_view target) {
    if (source.empty() || target.empty()) {
        return false;
    }
    const fs::path from{std::string(source)};
    const fs::path to{std::string(target)};
    std::error_code error;
    if (!HasWildcard(from.filename().string())) {
        if (!Exists(from)) {
            return false;
        }
        // An existing folder receives the source under its own name; any other target is taken as
        // the new name. "/x/f.txt" copied to "/y" becomes "/y/f.txt" if "/y" is a folder, else
        // "/y".
        return CopyOne(from, fs::is_directory(to, error) ? to / from.filename() : to);
    }
    // A pattern copies every entry it matches into the target folder, made when missing.
    const fs::path folder = from.has_parent_path() ? from.parent_path() : fs::path(".");
    const std::string pattern = from.filename().string();
    fs::create_directories(to, error);
    bool any = false;
    bool all = true;
    // If the folder cannot be opened the loop body never runs, and the result is false through
    // any.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (MatchesWildcard(pattern, entry.path().filename().string())) {
            any = true;
            // CopyOne stands first in the expression so that it still runs after an earlier entry
            // has failed.
            all = CopyOne(entry.path(), to / entry.path().filename()) && all;
        }
    }
    // A pattern that matches nothing is a failure, not an empty success.
    return any && all;
}

bool CFuncFile::RegisterComServer(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    // A library is loaded by its full path only, never looked up by a bare name.
    std::error_code error;
    const fs::path full = fs::absolute(fs::path(std::string(path)), error);
    if (error) {
        return false;
    }
    // RTLD_NOW resolves the library's functions at load time, so a missing one fails here and not
    // in the middle of the registration.
    void* library = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    using RegisterFunction = std::int32_t (*)();
    auto registerServer = reinterpret_cast<RegisterFunction>(::dlsym(library, "DllRegisterServer"));
    // The call must finish before the library is unloaded. As with an HRESULT, a negative answer
    // means failure; a library without the function also gives false.
    const bool registered = registerServer != nullptr && registerServer() >= 0;
    ::dlclose(library);
    return registered;
}

void CFuncFile::AppendDebugLine(std::string_view text) {
    std::FILE* file = std::fopen(kDebugFile, "a");
    if (file == nullptr) {
        file = std::fopen(kDebugFile, "w");
    }
    if (file == nullptr) {
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. The fields are padded with blanks, not zeros, so
    // month 3 appears as " 3".
    std::string stamp = FormatC("%4d%2d%2d %2d:%2d:%2d ", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                local.tm_hour, local.tm_min, local.tm_sec);
    // The length is passed because a string_view need not end in a null character.
    std::fprintf(file, "%s\t%.*s\n", stamp.c_str(), static_cast<int>(text.size()), text.data());
    std::fclose(file);
}
