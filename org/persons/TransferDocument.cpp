/*
 * Turns an id into a compound file for the clipboard and back. Writing goes from UTF-8 to GBK,
 * then to a length-prefixed archive string, then into the single stream of the file; reading
 * undoes these steps in reverse and gives up at the first that fails. No state is kept between
 * calls, and the clipboard functions add only the transfer to or from the system.
 */
#include "org/persons/TransferDocument.h"

#include "platform/ole/CompoundFile.h"
#include "platform/sys/ClipboardFormat.h"
#include "platform/text/Gbk.h"

namespace transfer {
namespace {

// A length field filled with its mark says that a wider field follows, so a length equal to a mark
// has to be written in the next wider form.
constexpr std::uint8_t kByteMark = 0xFF;
constexpr std::uint32_t kWordMark = 0xFFFF;
constexpr std::uint32_t kWideTextMark = 0xFFFE;

void PutLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Moves pos on only when enough bytes are left. The caller keeps pos within data.size(), as the
// unsigned subtraction would wrap otherwise.
bool GetLittleEndian(const Bytes& data, std::size_t& pos, int bytes, std::uint32_t& value) {
    if (data.size() - pos < static_cast<std::size_t>(bytes)) {
        return false;
    }
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint32_t>(data[pos++]) << (8 * i);
    }
    return true;
}

} // namespace

Bytes ArchiveString(const std::string& bytes) {
    Bytes out;
    const std::size_t n = bytes.size();
    if (n < kByteMark) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < kWideTextMark) {
        // 300 bytes (0x012C) are headed FF 2C 01.
        out.push_back(kByteMark);
        PutLittleEndian(out, static_cast<std::uint32_t>(n), 2);
    } else {
        out.push_back(kByteMark);
        PutLittleEndian(out, kWordMark, 2);
        PutLittleEndian(out, static_cast<std::uint32_t>(n), 4);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::optional<std::string> ReadArchiveString(const Bytes& data) {
    std::size_t pos = 0;
    std::uint32_t length = 0;
    if (!GetLittleEndian(data, pos, 1, length)) {
        return std::nullopt;
    }
    if (length == kByteMark) {
        if (!GetLittleEndian(data, pos, 2, length) || length == kWideTextMark) {
            return std::nullopt;
        }
        // The four bytes overwrite the 0xFFFF just read, so length ends up as the real count
        // whichever form was used.
        if (length == kWordMark && !GetLittleEndian(data, pos, 4, length)) {
            return std::nullopt;
        }
    }
    // Compared with the bytes left instead of adding to pos, since the sum could wrap where size_t
    // has 32 bits. Bytes after the string are ignored.
    if (length > data.size() - pos) {
        return std::nullopt;
    }
    return std::string(data.begin() + static_cast<std::ptrdiff_t>(pos),
                       data.begin() + static_cast<std::ptrdiff_t>(pos + length));
}

std::optional<Bytes> MakeTransferDocument(const std::string& id) {
    const std::optional<std::string> gbk = text::Utf8ToGbk(id);
    if (!gbk) {
        return std::nullopt;
    }
    return ole::MakeCompoundFile({{kStreamName, ArchiveString(*gbk)}});
}

std::optional<std::string> ReadTransferDocument(const Bytes& document) {
    const std::optional<Bytes> stream = ole::ReadStream(document, kStreamName);
    if (!stream) {
        return std::nullopt;
    }
    const std::optional<std::string> gbk = ReadArchiveString(*stream);
    if (!gbk) {
        return std::nullopt;
    }
    return text::GbkToUtf8(*gbk);
}

bool PutTransferOnClipboard(const std::string& id) {
    const std::optional<Bytes> document = MakeTransferDocument(id);
    return document && sys::SetClipboardFormatData(kClipboardFormat, *document);
}

bool ClipboardHasTransfer() {
    return sys::ClipboardHasFormat(kClipboardFormat);
}

std::string TransferIdFromClipboard() {
    const std::optional<Bytes> document = sys::ClipboardFormatData(kClipboardFormat);
    if (!document) {
        return {};
    }
    return ReadTransferDocument(*document).value_or(std::string());
}

} // namespace transfer
