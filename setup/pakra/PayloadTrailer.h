#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The installer program carries its payload archive appended to its own file, followed by a 16-byte
// trailer: the text "VELMPAKR" and the archive's start offset as an unsigned 64-bit little-endian number.
// A program file without the trailer carries no payload (the uninstaller is such a file).
namespace setup {

inline constexpr std::string_view kTrailerMagic = "VELMPAKR";
inline constexpr std::size_t kTrailerBytes = 16;

std::string EncodeTrailer(std::uint64_t archiveStart);

// The archive's start, when the last bytes of a file of fileSize bytes are a trailer pointing into it.
std::optional<std::uint64_t> DecodeTrailer(std::string_view trailer, std::uint64_t fileSize);

} // namespace setup
