#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard CRC-32 (reflected polynomial 0xEDB88320). The file form is the text kept in TCRC of AT01
// and WCRC of AD02: upper-case hexadecimal without leading zeros, empty when the file cannot be read.
class CCrc32 {
public:
    virtual ~CCrc32() = default;

    std::uint32_t Compute(const void* bytes, std::size_t length);
    std::string ComputeFile(const std::string& path);

    // Continues a running CRC (pass 0 to start); Compute is Update(0, ...).
    std::uint32_t Update(std::uint32_t crc, const void* bytes, std::size_t length);
};

std::string GetFileCrc32String(const std::string& path);
// The same text for bytes held in memory: the file that would hold them.
std::string GetCrc32String(const void* bytes, std::size_t length);
