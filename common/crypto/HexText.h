#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes as upper-case hexadecimal text and back. Reading accepts only "0"-"9" and "A"-"F": a
// character outside them ends that byte with the value read so far.
std::string ByteToHex(std::uint8_t byte);
std::uint8_t HexToByte(std::string_view twoCharacters);
std::string BytesToHex(const std::uint8_t* bytes, std::size_t count);
// Reads count bytes from 2 * count characters; a shorter text gives only the bytes it holds whole.
std::vector<std::uint8_t> HexToBytes(std::string_view text, std::size_t count);
