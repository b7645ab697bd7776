#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one codec between the program's UTF-8 text and the GBK (code page 936) bytes that stored and
// exchanged formats hold. A character that GBK cannot hold, or bytes that are not valid in the source
// encoding, make the conversion fail; nothing is ever dropped or replaced silently.
namespace text {

[[nodiscard]] std::optional<std::string> Utf8ToGbk(std::string_view utf8);
[[nodiscard]] std::optional<std::string> GbkToUtf8(std::string_view gbk);

// Lenient forms for display paths only: invalid input becomes "?" per offending character.
std::string Utf8ToGbkLossy(std::string_view utf8);
std::string GbkToUtf8Lossy(std::string_view gbk);

// Bytes the UTF-8 text takes in GBK: 1 for ASCII (and the euro sign, a single byte in code page
// 936), 2 for every other character. Invalid UTF-8 bytes count 1 each.
std::size_t GbkLength(std::string_view utf8);

// The longest leading part of the text whose GBK length is at most maxBytes; never splits a character.
std::string CutGbk(std::string_view utf8, std::size_t maxBytes);

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view utf8);

// Decodes one UTF-8 character at pos and advances pos; returns U+FFFD and advances one byte on bad input.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// The GBK code of one character (lead byte * 256 + trail byte, or the single byte), or nullopt when
// GBK cannot hold it.
[[nodiscard]] std::optional<unsigned> GbkCodeOf(char32_t cp);

} // namespace text
