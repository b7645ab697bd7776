#pragma once

#include "platform/sys/files/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whole-file reads and safe whole-file writes.
namespace sys {

// Whether a read goes through a symbolic link in the last part of the path or refuses it.
enum class LastLink { Follow, Refuse };

// The regular file's bytes, read straight into the container the caller keeps them in (std::string or a
// byte vector); nullopt when it cannot be read or is larger than maxBytes.
template <class Buffer>
[[nodiscard]] std::optional<Buffer> ReadFileBytesAs(const std::string& path, std::size_t maxBytes,
                                                    LastLink link = LastLink::Follow);

extern template std::optional<std::string> ReadFileBytesAs(const std::string&, std::size_t, LastLink);
extern template std::optional<std::vector<std::uint8_t>> ReadFileBytesAs(const std::string&, std::size_t, LastLink);

// The file's bytes; nullopt when it cannot be read or is larger than maxBytes.
[[nodiscard]] inline std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    return ReadFileBytesAs<std::string>(path, maxBytes);
}

// Replaces the file's content: the bytes go to a new file beside it, which then takes the file's
// place in one rename, so a failure at any point leaves the old file whole. A symbolic link is kept
// and its target replaced, or made when the link names a file not there yet (a link that leads nowhere
// a file can be made fails the write); an existing file keeps its permission bits. Creates the file
// when missing.
[[nodiscard]] bool ReplaceFileBytes(const std::string& path, const std::string& bytes,
                                    Durability durability = Durability::WaitForDisk);

} // namespace sys
