#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The four-part version that our program files carry: a small marked record anywhere in the file's
// bytes, found by GetFileVersionString. A program stamps itself with one line at namespace scope:
//   VELM_VERSION_STAMP(4, 7, 1, 0);
// Record layout (28 bytes): the 16-byte marker, the four parts as 16-bit little-endian numbers, and
// the CRC-32 of those 8 bytes, little-endian, which tells a real record from a stray marker.
namespace version_stamp {

inline constexpr std::size_t kMarkerSize = 16;
inline constexpr std::array<char, kMarkerSize> kMarker{'V', 'E', 'L', 'M', '-', 'V', 'E', 'R',
                                                       'S', 'I', 'O', 'N', '-', 'R', 'E', 'C'};
inline constexpr std::size_t kRecordSize = kMarkerSize + 8 + 4;

struct Record {
    char marker[kMarkerSize];
    std::uint8_t parts[8];
    std::uint8_t check[4];
};
static_assert(sizeof(Record) == kRecordSize);

constexpr std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

constexpr Record MakeRecord(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    Record record{};
    for (std::size_t i = 0; i < kMarkerSize; ++i) {
        record.marker[i] = kMarker[i];
    }
    const std::uint16_t parts[4]{a, b, c, d};
    for (std::size_t i = 0; i < 4; ++i) {
        record.parts[2 * i] = static_cast<std::uint8_t>(parts[i] & 0xFF);
        record.parts[2 * i + 1] = static_cast<std::uint8_t>(parts[i] >> 8);
    }
    const std::uint32_t crc = Crc32(record.parts, sizeof record.parts);
    for (std::size_t i = 0; i < 4; ++i) {
        record.check[i] = static_cast<std::uint8_t>((crc >> (8 * i)) & 0xFF);
    }
    return record;
}

} // namespace version_stamp

#define VELM_VERSION_STAMP(a, b, c, d)                                                                                 \
    extern "C" [[gnu::used]] const version_stamp::Record velm_version_stamp =                                          \
        version_stamp::MakeRecord((a), (b), (c), (d))
