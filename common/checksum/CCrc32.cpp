#include "common/checksum/CCrc32.h"

#include <cstdio>
#include <fstream>
#include <vector>

void CCrc32::BuildTable() {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        m_table[i] = crc;
    }
    m_built = true;
}

std::uint32_t CCrc32::Update(std::uint32_t crc, const void* bytes, std::size_t length) {
    if (!m_built) {
        BuildTable();
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t reg = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        reg = (reg >> 8) ^ m_table[(reg ^ p[i]) & 0xFF];
    }
    return ~reg;
}

std::uint32_t CCrc32::Compute(const void* bytes, std::size_t length) {
    return Update(0, bytes, length);
}

std::string CCrc32::ComputeFile(const std::string& path) {
    BuildTable();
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

std::string GetFileCrc32String(const std::string& path) {
    CCrc32 crc;
    return crc.ComputeFile(path);
}
