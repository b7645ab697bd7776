/*
 * Keeps one claimed working folder per named folder for this process in a map, and clears away
 * what ended instances left. InstanceFolder answers from the map while the claimed folder is still
 * private; otherwise it sweeps, makes a new held folder and records it. Releasing erases the
 * record. The three public functions take the same mutex before they touch the map or the folders,
 * and the helper that sweeps relies on its caller for that.
 */
#include "platform/sys/InstanceFolder.h"

#include "platform/sys/files/HeldFolder.h"
#include "platform/sys/files/PrivateFolder.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace sys {
namespace {

constexpr std::string_view kPrefix = "instance-";

std::mutex g_mutex;
std::map<std::string, HeldFolder> g_claims; // by the named folder's path

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" followed by nothing or an extension, as the working files of the
// earlier layout were named.
bool IsGuidFileName(std::string_view name) {
    constexpr std::string_view kShape = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    if (name.size() < kShape.size() || (name.size() > kShape.size() && name[kShape.size()] != '.')) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Hexadecimal digits count in upper case only, so a name in lower case is left alone.
        if (kShape[i] == '-' ? c != '-' : !(std::isdigit(c) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

int RemoveStaleIn(const std::string& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        // lstat looks at the entry itself, so a link or folder with such a name is not removed
        // here.
        struct stat info {};
        if (IsGuidFileName(name) && ::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            std::remove(entry.path().c_str());
        }
    }
    return SweepHeldFolders(base, kPrefix);
}

} // namespace

std::string InstanceFolder(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!MakePrivateFolder(base)) {
        return {};
    }
    auto found = g_claims.find(base);
    if (found != g_claims.end()) {
        if (IsPrivateFolder(found->second.Path())) {
            return found->second.Path();
        }
        // Removed from under the program (its lock with it, or the whole named folder): start afresh.
        g_claims.erase(found);
    }
    RemoveStaleIn(base);
    HeldFolder claim;
    if (!claim.Make(base, kPrefix)) {
        return {};
    }
    // Copied out first: after the move into the map, claim can no longer be asked for its path.
    const std::string folder = claim.Path();
    g_claims.emplace(base, std::move(claim));
    return folder;
}

void ReleaseInstanceFolder(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    // A name with no claim is no error: erasing an absent key does nothing.
    g_claims.erase(base);
}

int RemoveStaleInstanceFolders(std::string_view name) {
    const std::string base = TempFolderPath(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsPrivateFolder(base)) {
        return 0;
    }
    return RemoveStaleIn(base);
}

} // namespace sys
