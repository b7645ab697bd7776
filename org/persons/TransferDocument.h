#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What "调出" puts on the clipboard and "调入" takes from it: the id of the moved unit or person in the
// program's own clipboard format, a compound file whose stream "Property" holds the id as an archive
// string (a length of 1, 3 or 7 bytes, then the GBK bytes). Only the id travels; nothing is copied.
namespace transfer {

inline constexpr const char* kClipboardFormat = "VELM.Document";
inline constexpr const char* kStreamName = "Property";

using Bytes = std::vector<std::uint8_t>;

// The archive string of the bytes: one length byte below 255, else 0xFF and a 16-bit length below
// 0xFFFE, else 0xFF, 0xFFFF and a 32-bit length (little-endian), then the bytes.
Bytes ArchiveString(const std::string& bytes);
// The bytes of an archive string at the start of the data; nullopt when a length runs past the data or
// the data holds a wide-text string.
std::optional<std::string> ReadArchiveString(const Bytes& data);

// The clipboard document of the id (UTF-8); nullopt when the id has no GBK form or the file cannot be made.
std::optional<Bytes> MakeTransferDocument(const std::string& id);
// The id (UTF-8) a clipboard document holds; nullopt when it cannot be read.
std::optional<std::string> ReadTransferDocument(const Bytes& document);

// The clipboard side; each needs the program's GUI application object.
bool PutTransferOnClipboard(const std::string& id);
bool ClipboardHasTransfer();
// The id of the transfer on the clipboard; "" when there is none or it cannot be read.
std::string TransferIdFromClipboard();

} // namespace transfer
