#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and writes of the picture codecs. Every reader decodes the whole file's bytes, so a
// file, a stored blob and a fuzzer's input take the same road.
namespace image {

// No picture file the system reads is larger.
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{512} << 20;

// The file's bytes; nothing when it cannot be read (reason empty) or is too large (reason set).
std::optional<std::string> ReadImageFile(std::string_view path, std::string& reason);

// Writes the bytes as the file: beside it first, then in its place, so a failure leaves no partial file
// and an old file whole. A file that exists but may not be written is not replaced. On failure the reason
// is "不能写入图象文件！" followed by the path on a line of its own.
bool WriteImageFile(std::string_view path, const std::string& bytes, std::string& reason);

// True when the file exists and carries no write permission for anyone.
bool IsReadOnlyFile(std::string_view path);

} // namespace image
