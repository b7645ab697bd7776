#pragma once

#include "common/CFuncBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The DES text cipher with its digit code, and bounded formatting. The digit code writes each byte
// as two decimal digits below 100, as "*" and two digits of b - 100 from 100 to 199, and as "#" and
// two digits of b - 200 from 200 on: 5, 123, 250 -> "05*23#50".
class CFuncCrypt : public CFuncBase {
public:
    ~CFuncCrypt() override = default;

    // Formats into a zeroed buffer of `size` characters, always zero-terminated; returns the length of
    // the text in the buffer. A size below 1 writes nothing and returns 0.
    static int FormatBounded(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same over the platform's wide characters, the size counted in characters.
    static int FormatBoundedW(wchar_t* buffer, int size, const wchar_t* format, ...);

    static void ReverseBytes(void* buffer, std::size_t length);
    static int ByteToCode(std::uint8_t byte, char* buffer, int size);
    // The low `count` bits set; complemented when invert is set.
    static std::uint32_t LowBitsMask(int count, bool invert);
    // The code of bitCount / 8 whole bytes, then of the next byte masked to the remaining bits. Writes
    // whole codes only, at most size - 1 characters and a terminating zero; returns the characters written.
    static int BitsToCodes(const std::uint8_t* bytes, int bitCount, char* buffer, int size);
    // Reads codes back until the text ends, a group is not a code, or size bytes are written;
    // -1 for a null text.
    static int CodesToBytes(const char* text, std::uint8_t* buffer, int size);
    // Text from 16-bit characters (UTF-16 to UTF-8; length -1 or below: up to the terminator) or from
    // bytes (the first length bytes; a negative length: up to the terminator). Null or failure: "".
    static std::string MakeText(const void* pointer, bool wide, int length);

    // The DES text cipher under the built-in DES key; texts are UTF-8, enciphered as GBK bytes.
    static std::string DesEncryptText(std::string_view text);
    static std::string DesDecryptText(std::string_view text);
};

// Enciphers or deciphers length bytes with DES: single DES for keys of up to 8 bytes, two-key triple
// DES (bytes 0-7 and 8-15) for longer keys; key bytes beyond 16 are ignored. The holder receives the
// result, padded with zeros to a multiple of 8, plus one zero byte. Returns the padded length, or -1
// for a missing holder, input or key and for a length of 0, below 0 or above 0x7FFFFFF8.
int DesProcess(std::vector<std::uint8_t>* holder, const void* input, int length, const void* key, int keyLength,
               bool decrypt);
