#pragma once

#include "setup/pakra/PakraFormat.h"

#include <optional>
#include <string>
#include <string_view>

// Makes archive entries: the stored path, the separator, the length and the content as one gzip member
// with the format's fixed header. The same content and level always give the same bytes.
namespace pakra {

// The gzip member of the content; nullopt when the compressor fails.
std::optional<std::string> CompressMember(std::string_view content, int level = kDefaultLevel);

// One whole entry for a UTF-8 path ("/" or "\" between folders). Nullopt with the reason when the path
// is one a reader refuses, GBK cannot hold it, or the member would not fit the length field.
std::optional<std::string> EncodeEntry(std::string_view utf8Path, std::string_view content, std::string& error,
                                       int level = kDefaultLevel);

} // namespace pakra
