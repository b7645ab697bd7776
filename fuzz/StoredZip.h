/*
 * Builds the package in one pass: each part's local header, name and bytes go straight to the
 * output, while its matching directory record gathers in a second string. That string is appended
 * after the last part, and the end record then says where it starts and how long it is.
 */
#pragma once

#include "common/checksum/CCrc32.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A zip package of parts stored as they are (no compression), made in memory with right checksums, so
// that a fuzzer's bytes reach the readers of the parts instead of stopping at the package's checks.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    auto le16 = [](std::string& s, std::uint32_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    // Low half first, so 0x04034B50 goes out as the bytes 50 4B 03 04.
    auto le32 = [&le16](std::string& s, std::uint32_t v) {
        le16(s, v & 0xFFFF);
        le16(s, v >> 16);
    };
    // Day 1 + (month 1 << 5), with the year counted from 1980 in the bits above.
    constexpr std::uint32_t kDate = 0x21; // 1980-01-01
    std::string out;
    std::string directory;
    CCrc32 crc;
    for (const auto& [name, data] : parts) {
        // Taken before the header is written, because the directory must point at the header's
        // first byte. A first part with a 15-byte name and 10 bytes of data puts the second at 30
        // + 15 + 10 = 55.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t sum = crc.Compute(data.data(), data.size());
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());
        le32(out, 0x04034B50);
        le16(out, 20);
        le16(out, 0);
        le16(out, 0);
        le16(out, 0);
        le16(out, kDate);
        le32(out, sum);
        // Packed and unpacked size, equal because the method field above is 0 (stored).
        le32(out, size);
        le32(out, size);
        le16(out, nameLength);
        le16(out, 0);
        out += name;
        out += data;
        le32(directory, 0x02014B50);
        le16(directory, 20);
        le16(directory, 20);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, kDate);
        le32(directory, sum);
        le32(directory, size);
        le32(directory, size);
        le16(directory, nameLength);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le16(directory, 0);
        le32(directory, 0);
        le32(directory, offset);
        directory += name;
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    le32(out, 0x06054B50);
    le16(out, 0);
    le16(out, 0);
    // Entries on this disk, then in total.
    le16(out, static_cast<std::uint32_t>(parts.size()));
    le16(out, static_cast<std::uint32_t>(parts.size()));
    le32(out, static_cast<std::uint32_t>(directory.size()));
    le32(out, directoryAt);
    le16(out, 0);
    return out;
}
