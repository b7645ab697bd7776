/*
 * Keeps PDF copies in a private folder, each named by a key in the form of a SHA-256 that
 * KeyOfFile takes from a file's content. Put copies a PDF in under its key and then lets Trim
 * bring the folder back to its size limit. Find renews the file time of the copy it returns, and
 * Trim removes the oldest first, so the file times are the record of use.
 */
#include "platform/office/ConversionCache.h"

#include "platform/sys/files/PrivateFolder.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/sys/SpecialFolders.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace office {
namespace {

constexpr const char* kExtension = ".pdf";
constexpr std::size_t kKeyLength = 64;
// A copy that a killed program left half written.
constexpr auto kAbandonedCopyAge = std::chrono::minutes(10);

// The lower-case hex form that KeyOfFile gives. A key becomes part of a path, so this also keeps
// slashes and dots out, and the empty key of an unreadable file fails here.
bool IsKey(const std::string& key) {
    return key.size() == kKeyLength &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<key>.pdf$XXXXXX" while written; earlier versions wrote "<key>.pdf.XXXXXX".
bool IsPartialCopy(const std::string& name) {
    // A finished name ends right after the extension, so end equals its size and it does not count
    // as partial; a name without the extension comes out the same way.
    const std::size_t at = name.find(kExtension);
    const std::size_t end = at == std::string::npos ? name.size() : at + std::strlen(kExtension);
    return end < name.size() && (name[end] == '$' || name[end] == '.');
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is refused even when it points to a regular
    // file.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string ConversionCache::DefaultFolder() {
    return sys::UserCacheFolder() + "pdf/";
}

std::string ConversionCache::KeyOfFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

ConversionCache::ConversionCache(std::string folder, std::uint64_t maxBytes)
    : m_folder(std::move(folder)), m_maxBytes(maxBytes) {
    // Paths are made by plain joining, so the slash must be there. An empty folder stays empty
    // instead of turning into the root, and Prepare refuses it.
    if (!m_folder.empty() && m_folder.back() != '/') {
        m_folder += '/';
    }
}

bool ConversionCache::Prepare() const {
    return !m_folder.empty() && sys::MakePrivateFolder(m_folder);
}

std::optional<std::string> ConversionCache::Find(const std::string& key) const {
    if (!IsKey(key) || !sys::IsPrivateFolder(m_folder)) {
        return std::nullopt;
    }
    const std::string path = m_folder + key + kExtension;
    if (!IsRegularFile(path)) {
        return std::nullopt;
    }
    // The time of the last showing decides what goes first when the cache is full.
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return path;
}

bool ConversionCache::Put(const std::string& key, const std::string& pdf) const {
    if (!IsKey(key) || !IsRegularFile(pdf) || !Prepare()) {
        return false;
    }
    sys::ReplacementFile copy(m_folder + key + kExtension);
    // A copy of what the office program can make again: no wait for the disk.
    copy.SetDurability(sys::Durability::NoWait);
    copy.SetMode(S_IRUSR | S_IWUSR);
    if (!copy.Open() || !copy.WriteFileOf(pdf) || !copy.Commit()) {
        return false;
    }
    Trim();
    return true;
}

void ConversionCache::Trim() const {
    struct Entry {
        std::filesystem::file_time_type shown;
        std::uint64_t size;
        std::string path;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) {
            continue;
        }
        const auto shown = entry.last_write_time(ec);
        // The 4 is the length of the extension. Only names of this shape count towards the total;
        // others are left alone unless they are old partial copies.
        if (name.size() == kKeyLength + 4 && name.compare(kKeyLength, 4, kExtension) == 0) {
            const std::uint64_t size = entry.file_size(ec);
            entries.push_back({shown, size, entry.path().string()});
            total += size;
        } else if (IsPartialCopy(name) && now - shown > kAbandonedCopyAge) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
    if (total <= m_maxBytes) {
        return;
    }
    // Oldest first until the total fits: with a limit of 100 and copies of 50, 40 and 30, removing
    // the 50 leaves 70 and the rest stay.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.shown < b.shown; });
    for (const Entry& entry : entries) {
        if (total <= m_maxBytes) {
            break;
        }
        // A copy that could not be removed still takes room, so its size stays in the total and
        // the next oldest is tried.
        if (std::filesystem::remove(entry.path, ec)) {
            total -= entry.size;
        }
    }
}

} // namespace office
