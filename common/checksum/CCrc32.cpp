#include "common/checksum/CCrc32.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

std::uint32_t CCrc32::Update(std::uint32_t crc, const void* bytes, std::size_t length) {
    // zlib's CRC-32 is this one (same polynomial, same inversions) and many times faster than a byte-wise
    // table; it runs over every stored document.
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

std::uint32_t CCrc32::Compute(const void* bytes, std::size_t length) {
    return Update(0, bytes, length);
}

std::string CCrc32::ComputeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::vector<char> chunk(1 << 16);
    std::uint32_t crc = 0;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        crc = Update(crc, chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return {};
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
