#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The path of an archive entry as it is stored (GBK, "\" between folders) and as it is written: the
// folder names and the file name, in UTF-8, always below the unpacking root.
namespace pakra {

// The parts of a stored path. The bytes are decoded before they are split, so that a trail byte 0x5C
// of a double-byte character is never taken for a folder separator. Refused, with the reason in why:
// bytes that are not GBK, a path longer than kMaxPathBytes, an absolute path, a drive prefix, the parts
// "." and "..", empty parts and control characters.
std::optional<std::vector<std::string>> SplitEntryPath(std::string_view storedPath, std::string& why);

// The stored form of a UTF-8 path ("/" or "\" between folders); nullopt when GBK cannot hold it.
std::optional<std::string> StoredEntryPath(std::string_view utf8Path);

// The path for messages: the parts joined by "\", or the stored bytes as well as they decode.
std::string DisplayEntryPath(std::string_view storedPath);

} // namespace pakra
