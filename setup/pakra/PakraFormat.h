#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The installer's archive: entries one after the other, with no header, count or trailer. An entry is
// its path (GBK, folders separated by "\"), the separator, a little-endian length L, and L bytes holding
// one gzip member with a fixed header whose trailer ends exactly at L.
namespace pakra {

inline constexpr std::array<unsigned char, 8> kSeparator = {0x20, 0x5C, 0x7E, 0x23, 0x24, 0x26, 0x2A, 0x20};
// Identification, deflate, no flags, modification time 0, extra flags 0, operating system 11.
inline constexpr std::array<unsigned char, 10> kMemberHeader = {0x1F, 0x8B, 0x08, 0x00, 0x00,
                                                                0x00, 0x00, 0x00, 0x00, 0x0B};
inline constexpr std::size_t kLengthBytes = 4;
inline constexpr std::size_t kMemberTrailerBytes = 8; // CRC-32 and size of the content, little-endian
inline constexpr std::size_t kSmallestMember = kMemberHeader.size() + kMemberTrailerBytes + 2;

// What a reader accepts.
inline constexpr std::size_t kMaxPathBytes = 1024;
inline constexpr std::uint64_t kMaxEntryBytes = 512ull << 20;
inline constexpr std::uint64_t kMaxTotalBytes = 2ull << 30;

// The compression level of the archives we make.
inline constexpr int kDefaultLevel = 6;

struct Limits {
    std::uint64_t entryBytes = kMaxEntryBytes;
    std::uint64_t totalBytes = kMaxTotalBytes;
};

} // namespace pakra
