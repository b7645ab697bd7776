/*
 * Gives archive readers exact, bounds-checked reads at an offset, from memory or from part of a
 * file. A file source has to be opened first; its offsets count from the start of the region, so
 * the reader need not know where the region lies. Until then, and after Close, its size is 0 and
 * reads fail.
 */
#include "setup/pakra/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pakra {

bool MemorySource::Read(std::uint64_t offset, void* bytes, std::size_t length) const {
    // Comparing with the remainder avoids offset + length, which could wrap around. With 10 bytes,
    // offset 8 and length 3, 3 > 2 refuses the read.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset) {
        return false;
    }
    std::memcpy(bytes, m_bytes.data() + offset, length);
    return true;
}

FileRegionSource::~FileRegionSource() {
    Close();
}

bool FileRegionSource::Open(const std::string& path, std::string& error) {
    return OpenRegion(path, 0, UINT64_MAX, error);
}

bool FileRegionSource::OpenRegion(const std::string& path, std::uint64_t start, std::uint64_t length,
                                  std::string& error) {
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Composed before Close, which sets m_fd to -1 and may change errno. A file that is open
        // but not a regular one is reported as EINVAL.
        error = std::strerror(m_fd < 0 ? errno : EINVAL);
        Close();
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // UINT64_MAX stands for "up to the end of the file". A start past the end gives 0 here and is
    // refused by the next check.
    if (length == UINT64_MAX) {
        length = start <= size ? size - start : 0;
    }
    if (start > size || length > size - start) {
        error = "文件比记录的短";
        Close();
        return false;
    }
    m_start = start;
    m_length = length;
    return true;
}

// May be called repeatedly; the reset fields make a second call do nothing.
void FileRegionSource::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_start = 0;
    m_length = 0;
}

bool FileRegionSource::Read(std::uint64_t offset, void* bytes, std::size_t length) const {
    if (m_fd < 0 || offset > m_length || length > m_length - offset) {
        return false;
    }
    auto* out = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked, so the loop goes on from what is done. With the
        // region at 100, offset 20 and 5 bytes done, it continues at 125.
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(m_start + offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file has become shorter since it was opened.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace pakra
