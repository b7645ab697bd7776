#include "common/checksum/CCrc32.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>

std::uint32_t CCrc32::Update(std::uint32_t crc, const void* bytes, std::size_t length) {
    // zlib's CRC-32 is this one (same polynomial, same inversions) and many times faster than a byte-wise
    // table; it runs over every stored document.
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

std::uint32_t CCrc32::Compute(const void* bytes, std::size_t length) {
    return Update(0, bytes, length);
}

std::string CCrc32::ComputeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // Large plain reads: a stored scan is hundreds of megabytes, and a stream's small reads cost a system call
    // per 64 KiB. Left unfilled: every byte used is read into it first.
    constexpr std::size_t kPiece = 1u << 20;
    const std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece]);
    std::uint32_t crc = 0;
    for (;;) {
        const ssize_t got = ::read(fd, piece.get(), kPiece);
        if (got > 0) {
            crc = Update(crc, piece.get(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fd);
            if (got < 0) {
                return {};
            }
            break;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%X", crc);
    return text;
}

std::string GetCrc32String(const void* bytes, std::size_t length) {
    CCrc32 crc;
    char text[16];
    std::snprintf(text, sizeof text, "%X", crc.Compute(bytes, length));
    return text;
}

std::string GetFileCrc32String(const std::string& path) {
    CCrc32 crc;
    return crc.ComputeFile(path);
}
