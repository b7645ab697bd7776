#pragma once

#include "platform/sys/files/ReplacementFile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and writes of the picture codecs. Every reader decodes the whole file's bytes, so a
// file, a stored blob and a fuzzer's input take the same road.
namespace image {

// No picture file the system reads is larger.
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{512} << 20;

// The file's bytes; nothing when it cannot be read (reason empty) or is too large (reason set).
[[nodiscard]] std::optional<std::string> ReadImageFile(std::string_view path, std::string& reason);

// A picture file written waits until it is on the disk before it takes the old file's place when it may be
// the only copy of its data (sys::Durability::WaitForDisk). A copy of data the system keeps elsewhere (pages
// exported from stored records, thumbnails, working files that a record store reads into the database) need
// not (NoWait); a scanned page in the running program's held folder is a WorkingFile.
using sys::Durability;

// Writes the bytes as the file: beside it first, then in its place, so a failure leaves no partial file
// and an old file whole. A file that exists but may not be written is not replaced. On failure the reason
// is "不能写入图象文件！" followed by the path on a line of its own.
[[nodiscard]] bool WriteImageFile(std::string_view path, const std::string& bytes, std::string& reason,
                                  Durability durability = Durability::WaitForDisk);

// Where an encoder hands its output, piece by piece; false when the piece could not be written.
using ByteSink = std::function<bool(const void* bytes, std::size_t length)>;
// The encoder of a streamed file: writes into the sink, false with the reason when it fails.
using FileProducer = std::function<bool(const ByteSink& sink, std::string& reason)>;

// As WriteImageFile, with the bytes written into the new file as the producer makes them, so that a large
// picture is never held whole in memory. A piece that cannot be written fails the file with the reason
// above; the producer's own failure keeps its reason.
[[nodiscard]] bool StreamImageFile(std::string_view path, const FileProducer& produce, Durability durability,
                                   std::string& reason);

// True when the file exists and carries no write permission for anyone.
bool IsReadOnlyFile(std::string_view path);

} // namespace image
