#include "platform/sys/files/FileBytes.h"

#include "platform/sys/files/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sys {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool Close() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

constexpr int kMaxLinkHops = 40;

// The file that a write replaces: the target of a link (followed to its end, the file it names made when
// it does not exist yet), else the path itself. Empty when a link leads nowhere a file can be made.
std::string ResolveTarget(const std::string& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            if (hop == 0) {
                return path;
            }
            // The end of the chain: an existing file, or the name of a file to make in a folder there is.
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::canonical(current.parent_path(), error);
            return error ? std::string() : (folder / current.filename()).string();
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return {};
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return {}; // a loop of links
}

} // namespace

template <class Buffer>
std::optional<Buffer> ReadFileBytesAs(const std::string& path, std::size_t maxBytes, LastLink link) {
    const int noFollow = link == LastLink::Refuse ? O_NOFOLLOW : 0;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    // Read straight into a buffer of the file's size, one byte more so that a file that grew is seen.
    const std::size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    Buffer bytes(static_cast<std::size_t>(info.st_size) + 1, 0);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                return std::nullopt;
            }
            bytes.resize(std::min(limit, got * 2));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            bytes.resize(got);
            return bytes;
        }
        got += static_cast<std::size_t>(n);
    }
}

template std::optional<std::string> ReadFileBytesAs(const std::string&, std::size_t, LastLink);
template std::optional<std::vector<std::uint8_t>> ReadFileBytesAs(const std::string&, std::size_t, LastLink);

bool ReplaceFileBytes(const std::string& path, const std::string& bytes, Durability durability) {
    if (path.empty()) {
        return false;
    }
    const std::string target = ResolveTarget(path);
    if (target.empty()) {
        return false;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return false;
    }
    ReplacementFile out(target);
    out.SetDurability(durability);
    return out.Open() && out.Write(bytes.data(), bytes.size()) && out.Commit();
}

} // namespace sys
