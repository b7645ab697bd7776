/*
 * Builds the frames of the wire protocol and takes their text apart into command and argument.
 * BuildFrame and BuildFrameParts check the lengths, then share FrameHead for the header with the
 * text and FrameCrc for the closing checksum; they differ in whether the binary part is copied
 * into one buffer or handed on. CommandOf and ArgumentOf split the text at the same place, found
 * by CommandEnd.
 */
#include "net/wire/Frame.h"

#include "common/checksum/Crc16Modbus.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace wire {
namespace {

// Keeps the number at 9999 or less, so the sum in CommandOf cannot overflow.
constexpr std::size_t kMaxCommandDigits = 4;

// Writes the lowest bytes of the value, highest first: 300 in two bytes is 01 2C. Higher bits are
// dropped silently, so callers check the limits beforehand.
void PutBigEndian(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    }
}

// Gives the length of the command part. The first bar decides, so later ones belong to the
// argument. A text that begins with a bar counts as all command: CommandOf then fails on it and
// ArgumentOf is empty.
std::size_t CommandEnd(std::string_view text) {
    const std::size_t bar = text.find('|');
    return bar == std::string_view::npos || bar == 0 ? text.size() : bar;
}

// CRC-16/MODBUS over the first count bytes of the two parts taken as one run.
std::uint16_t Crc(std::string_view text, const std::uint8_t* binary, std::size_t binarySize) {
    // The count wraps as the protocol's does: 65546 bytes in all give 10, and only the first 10
    // are summed.
    const auto count = static_cast<std::uint16_t>((text.size() + binarySize) & 0xFFFF);
    if (binarySize == 0) {
        return Crc16Modbus({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, count);
    }
    Bytes joined(text.begin(), text.end());
    // The count is at most 65535, so no more than 65536 binary bytes can matter. The caller may
    // therefore pass the full size with only that many bytes behind the pointer.
    joined.insert(joined.end(), binary, binary + std::min<std::size_t>(binarySize, 0x10000));
    return Crc16Modbus(joined, count);
}

} // namespace

bool IsRequest(int command) {
    return command >= kExecute && command <= kStoreRecord && command % 2 == 0;
}

std::array<std::uint8_t, 2> FrameCrc(std::string_view text, const std::uint8_t* binary, std::size_t binarySize) {
    // The checksum comes with its bytes exchanged: written high byte first it puts the low byte first.
    const std::uint16_t value = Crc(text, binary, binarySize);
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

Bytes FrameHead(std::string_view textGbk, std::size_t binarySize, std::size_t reserve) {
    Bytes head(sizeof kMagic);
    // With the caller's reserve included, BuildFrame adds the binary part and the checksum without
    // another allocation.
    head.reserve(kHeaderSize + textGbk.size() + reserve);
    std::memcpy(head.data(), kMagic, sizeof kMagic);
    PutBigEndian(head, textGbk.size(), 2);
    PutBigEndian(head, binarySize, 4);
    head.resize(kHeaderSize + textGbk.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (!textGbk.empty()) {
        std::memcpy(head.data() + kHeaderSize, textGbk.data(), textGbk.size());
    }
    return head;
}

std::optional<Bytes> BuildFrame(std::string_view textGbk, const std::uint8_t* binary, std::size_t binarySize) {
    if (textGbk.size() > kMaxTextSize || binarySize > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    Bytes frame = FrameHead(textGbk, binarySize, binarySize + kCrcSize);
    if (binarySize > 0) {
        frame.insert(frame.end(), binary, binary + binarySize);
    }
    const std::array<std::uint8_t, 2> crc = FrameCrc(textGbk, binary, binarySize);
    frame.insert(frame.end(), crc.begin(), crc.end());
    return frame;
}

std::optional<std::array<Bytes, 3>> BuildFrameParts(std::string_view textGbk, Bytes binary) {
    if (textGbk.size() > kMaxTextSize || binary.size() > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    // Checksum and head are made first, while the binary part is still here; the return below
    // moves it away.
    const std::array<std::uint8_t, 2> crc = FrameCrc(textGbk, binary.data(), binary.size());
    Bytes head = FrameHead(textGbk, binary.size(), 0);
    return std::array<Bytes, 3>{std::move(head), std::move(binary), Bytes(crc.begin(), crc.end())};
}

std::optional<int> CommandOf(std::string_view textGbk) {
    const std::string_view digits = textGbk.substr(0, CommandEnd(textGbk));
    if (digits.empty() || digits.size() > kMaxCommandDigits) {
        return std::nullopt;
    }
    int command = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        command = command * 10 + (c - '0');
    }
    return command;
}

// Returns a view into the text, which must outlive it. "204|a|b" gives "a|b"; "204" and "204|"
// both give an empty view.
std::string_view ArgumentOf(std::string_view textGbk) {
    const std::size_t end = CommandEnd(textGbk);
    return end < textGbk.size() ? textGbk.substr(end + 1) : std::string_view();
}

} // namespace wire
