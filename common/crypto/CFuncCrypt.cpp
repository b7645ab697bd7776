/*
 * Turns short texts into printable digit codes through DES and back, and supplies the bounded
 * formatting those codes are built with. DesEncryptText converts UTF-8 to GBK, reverses the bytes,
 * enciphers them with DesProcess and spells the result with BitsToCodes; DesDecryptText undoes
 * these steps in the opposite order, starting from CodesToBytes. Both directions must keep the
 * same key, reversal and digit code, or enciphered texts can no longer be read back. No state is
 * kept between calls, and failure shows as an empty text, 0 or -1.
 */
#include "common/crypto/CFuncCrypt.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/DesBlockCipher.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>

namespace {

constexpr int kCodeBufferSize = 1024;
// The largest multiple of 8 an int can hold. Rounding a length up to whole blocks stays in range
// with it: 0x7FFFFFF8 + 7 is exactly 0x7FFFFFFF.
constexpr int kMaxDesLength = 0x7FFFFFF8;

} // namespace

int CFuncCrypt::FormatBounded(char* buffer, int size, const char* format, ...) {
    if (size < 1 || buffer == nullptr || format == nullptr) {
        return 0;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, static_cast<std::size_t>(size), format, args);
    va_end(args);
    buffer[size - 1] = '\0';
    // vsnprintf returns the length the whole text would have had, so a cut text is measured in the
    // buffer: "12345" into a size of 4 leaves "123" and returns 3, not 5.
    if (n < 0 || n >= size) {
        return static_cast<int>(std::strlen(buffer));
    }
    return n;
}

int CFuncCrypt::FormatBoundedW(wchar_t* buffer, int size, const wchar_t* format, ...) {
    if (size < 1 || buffer == nullptr || format == nullptr) {
        return 0;
    }
    std::wmemset(buffer, 0, static_cast<std::size_t>(size));
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, static_cast<std::size_t>(size), format, args);
    va_end(args);
    buffer[size - 1] = L'\0';
    // Unlike vsnprintf, vswprintf answers a text that does not fit with a negative number, so here
    // the n < 0 test is the one that catches truncation.
    if (n < 0 || n >= size) {
        return static_cast<int>(std::wcslen(buffer));
    }
    return n;
}

void CFuncCrypt::ReverseBytes(void* buffer, std::size_t length) {
    if (buffer != nullptr) {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::reverse(bytes, bytes + length);
    }
}

// Returns 2 or 3 when the buffer is large enough; a caller needs 4 characters to take any code
// with its terminator.
int CFuncCrypt::ByteToCode(std::uint8_t byte, char* buffer, int size) {
    if (byte < 100) {
        return FormatBounded(buffer, size, "%.2d", byte);
    }
    return FormatBounded(buffer, size, "%c%.2d", byte < 200 ? '*' : '#', byte < 200 ? byte - 100 : byte - 200);
}

std::uint32_t CFuncCrypt::LowBitsMask(int count, bool invert) {
    std::uint32_t mask = 0;
    // Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own. A count
    // of 3 gives 7, or 0xFFFFFFF8 when inverted.
    if (count >= 32) {
        mask = 0xFFFFFFFFu;
    } else if (count > 0) {
        mask = (1u << count) - 1;
    }
    return invert ? ~mask : mask;
}

int CFuncCrypt::BitsToCodes(const std::uint8_t* bytes, int bitCount, char* buffer, int size) {
    if (buffer == nullptr || size < 1) {
        return 0;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (bytes == nullptr || bitCount <= 0) {
        return 0;
    }
    const int whole = bitCount / 8;
    const int rest = bitCount % 8;
    int written = 0;
    for (int i = 0; i < whole + (rest > 0 ? 1 : 0); ++i) {
        // With 12 bits, byte 0 is coded whole and byte 1 is masked with 0x0F: the bytes 200, 0xAB
        // give "#00" and then 0x0B as "11". The input must therefore hold the partly used byte
        // too.
        const std::uint8_t byte = i < whole ? bytes[i] : static_cast<std::uint8_t>(bytes[i] & LowBitsMask(rest, false));
        char code[4];
        const int length = ByteToCode(byte, code, sizeof code);
        if (written + length > size - 1) {
            break; // a code that does not fit whole is left out
        }
        std::memcpy(buffer + written, code, static_cast<std::size_t>(length));
        written += length;
    }
    return written;
}

int CFuncCrypt::CodesToBytes(const char* text, std::uint8_t* buffer, int size) {
    if (text == nullptr) {
        return -1;
    }
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    int count = 0;
    const char* at = text;
    while (*at != '\0' && count < size && buffer != nullptr) {
        int hundreds = 0;
        if (*at == '*' || *at == '#') {
            hundreds = *at == '*' ? 1 : 2;
            ++at;
        }
        const int tens = digit(at[0]);
        // The second digit is looked at only once the first has proved to be one, so a text that
        // ends right after "*" is not read past its terminator.
        const int ones = tens < 0 ? -1 : digit(at[1]);
        // "#55" is 255, the highest code; "#56" would be 256 and ends the reading with the bytes
        // gathered so far.
        const int value = hundreds * 100 + tens * 10 + ones;
        if (tens < 0 || ones < 0 || value > 255) {
            break;
        }
        buffer[count++] = static_cast<std::uint8_t>(value);
        at += 2;
    }
    return count;
}

std::string CFuncCrypt::MakeText(const void* pointer, bool wide, int length) {
    if (pointer == nullptr) {
        return {};
    }
    if (!wide) {
        const auto* bytes = static_cast<const char*>(pointer);
        return length < 0 ? std::string(bytes) : std::string(bytes, static_cast<std::size_t>(length));
    }
    const auto* units = static_cast<const char16_t*>(pointer);
    std::size_t count = 0;
    if (length < 0) {
        while (units[count] != 0) {
            ++count;
        }
    } else {
        count = static_cast<std::size_t>(length);
    }
    std::string utf8;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t cp = units[i];
        // A surrogate pair is joined and both units are consumed: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return {}; // a lone surrogate is no character
        }
        text::AppendUtf8(utf8, cp);
    }
    return utf8;
}

int DesProcess(std::vector<std::uint8_t>* holder, const void* input, int length, const void* key, int keyLength,
               bool decrypt) {
    if (holder == nullptr || input == nullptr || key == nullptr || length <= 0 || length > kMaxDesLength) {
        return -1;
    }
    const int padded = (length + 7) / 8 * 8;
    // The input must not lie inside the holder, because assign overwrites or frees the old
    // contents before the copy. The zero fill supplies the padding of the last block.
    holder->assign(static_cast<std::size_t>(padded) + 1, 0);
    std::copy_n(static_cast<const std::uint8_t*>(input), length, holder->begin());

    // Short keys are filled up with zeros: one of 10 bytes gives the second cipher 2 key bytes and
    // 6 zeros.
    std::uint8_t keyBytes[16] = {};
    std::copy_n(static_cast<const std::uint8_t*>(key), std::clamp(keyLength, 0, 16), keyBytes);
    const crypto::DesBlockCipher first(keyBytes);
    const crypto::DesBlockCipher second(keyBytes + 8);
    const bool triple = keyLength > 8;

    for (int at = 0; at < padded; at += 8) {
        std::uint8_t* block = holder->data() + at;
        if (!triple) {
            decrypt ? first.DecryptBlock(block) : first.EncryptBlock(block);
        } else if (!decrypt) {
            first.EncryptBlock(block);
            second.DecryptBlock(block);
            first.EncryptBlock(block);
        } else {
            // The passes are undone last one first. The first key closed the encryption, so it
            // also opens the decryption.
            first.DecryptBlock(block);
            second.EncryptBlock(block);
            first.DecryptBlock(block);
        }
    }
    return padded;
}

std::string CFuncCrypt::DesEncryptText(std::string_view text) {
    std::optional<std::string> bytes = text::Utf8ToGbk(text);
    if (!bytes) {
        return {};
    }
    // Reversing comes before padding, so the zeros end up behind the reversed text, where
    // DesDecryptText can cut them off.
    ReverseBytes(bytes->data(), bytes->size());
    const std::string key = crypto::BuiltInSecret(crypto::Secret::DesKey);
    std::vector<std::uint8_t> output;
    const int padded =
        DesProcess(&output, bytes->data(), static_cast<int>(std::min<std::size_t>(bytes->size(), kMaxDesLength)),
                   key.data(), static_cast<int>(key.size()), false);
    if (padded < 0) {
        return {};
    }
    char codes[kCodeBufferSize];
    // Only what fits the code buffer is written: about 340 plain bytes.
    BitsToCodes(output.data(), std::min(padded, kCodeBufferSize) * 8, codes, sizeof codes);
    return codes;
}

std::string CFuncCrypt::DesDecryptText(std::string_view text) {
    // CodesToBytes stops at a terminator, which a string_view need not have, hence the copy.
    const std::string codes(text);
    std::uint8_t bytes[kCodeBufferSize];
    const int count = CodesToBytes(codes.c_str(), bytes, sizeof bytes);
    const std::string key = crypto::BuiltInSecret(crypto::Secret::DesKey);
    std::vector<std::uint8_t> output;
    if (DesProcess(&output, bytes, count, key.data(), static_cast<int>(key.size()), true) < 0) {
        return {};
    }
    // The padding has to go before the bytes are turned round, or it would lead the text: "cba"
    // and five zeros become "cba", then "abc". The extra zero byte from DesProcess ensures a hit
    // even when the last block is full.
    const auto end = std::find(output.begin(), output.end(), 0);
    std::string plain(output.begin(), end);
    ReverseBytes(plain.data(), plain.size());
    return text::GbkToUtf8(plain).value_or(std::string());
}
