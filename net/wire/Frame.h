#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The frame of the data-service wire protocol, the same in both directions (multi-byte numbers
// big-endian):
//   0   6  magic "MERQAT"
//   6   2  T: length of the text part
//   8   4  B: length of the binary part
//   12  T  text: the command number, or the command number, "|" and the argument; GBK, no terminating zero
//   12+T B  binary part (absent when B is 0)
//   12+T+B 2 CRC-16/MODBUS of the text and binary parts, low byte first
// The CRC counts in 16 bits: it covers the first (T + B) modulo 65536 bytes after the header, so a frame of
// 65536 or more such bytes protects only that many, and a multiple of 65536 carries 0xFFFF.
namespace wire {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char kMagic[6] = {'M', 'E', 'R', 'Q', 'A', 'T'};
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCrcSize = 2;
inline constexpr std::size_t kMaxTextSize = 65535;

// The command numbers. Requests are even and answered by the next odd number.
inline constexpr int kExecute = 200;
inline constexpr int kExecuteReply = 201;
inline constexpr int kExecuteBatch = 202;
inline constexpr int kExecuteBatchReply = 203;
inline constexpr int kOpenRecordset = 204;
inline constexpr int kOpenRecordsetReply = 205;
inline constexpr int kQueryValue = 206;
inline constexpr int kQueryValueReply = 207;
inline constexpr int kWriteBlob = 208;
inline constexpr int kWriteBlobReply = 209;
inline constexpr int kRequestUpdate = 210;
inline constexpr int kRequestUpdateReply = 211;
// Since version 2 of the protocol (RecordRequest.h).
inline constexpr int kServiceVersion = 212;
inline constexpr int kServiceVersionReply = 213;
inline constexpr int kStoreRecord = 214;
inline constexpr int kStoreRecordReply = 215;

bool IsRequest(int command);

// The two CRC bytes as they stand on the wire for the text and binary parts.
std::array<std::uint8_t, 2> FrameCrc(std::string_view text, const std::uint8_t* binary, std::size_t binarySize);

// The frame's start: the magic, the two lengths and the text, with room reserved for `reserve` more bytes.
Bytes FrameHead(std::string_view textGbk, std::size_t binarySize, std::size_t reserve = 0);

// The whole frame; nothing when the text is longer than 65535 bytes (its length would not fit).
std::optional<Bytes> BuildFrame(std::string_view textGbk, const std::uint8_t* binary = nullptr,
                                std::size_t binarySize = 0);

// The same frame in the three parts that follow one another on the wire (the header with the text, the
// binary part, the CRC), so that a large binary part goes out as it is, without a copy; nothing when the
// text is longer than 65535 bytes.
std::optional<std::array<Bytes, 3>> BuildFrameParts(std::string_view textGbk, Bytes binary);

// The command of a frame's text: its part before the first "|" that stands at position 1 or later, as a
// number; nothing when that part is not decimal digits (at most four).
std::optional<int> CommandOf(std::string_view textGbk);
// The argument: everything after that "|" ("" without one).
std::string_view ArgumentOf(std::string_view textGbk);

} // namespace wire
