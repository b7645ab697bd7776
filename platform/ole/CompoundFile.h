#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Compound files (the structured-storage format of the desktop's document and clipboard exchange) made
// and read entirely in memory. Only streams at the top of the file are served; storages below it are
// neither made nor looked into.
namespace ole {

using Bytes = std::vector<std::uint8_t>;

// The largest compound file that ReadStream looks into; larger inputs are refused unread.
inline constexpr std::size_t kMaxCompoundFileBytes = 64u * 1024u * 1024u;

// A compound file holding the named streams; nullopt when it cannot be made (an empty or over-long
// stream name, a failure of the library).
[[nodiscard]] std::optional<Bytes> MakeCompoundFile(const std::map<std::string, Bytes>& streams);

// The bytes of the top-level stream of the name; nullopt when the bytes are no compound file, hold no
// such stream, or the stream cannot be read whole.
[[nodiscard]] std::optional<Bytes> ReadStream(const Bytes& compoundFile, const std::string& streamName);

} // namespace ole
