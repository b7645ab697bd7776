#pragma once

#include <cstdint>
#include <span>

// Frame checksum of the data-service wire protocol: CRC-16/MODBUS with its two bytes exchanged, so the
// value appended high byte first puts the MODBUS low byte first on the wire. Start and count are 16-bit,
// as senders and receivers have always truncated them; a count of 0 gives 0xFFFF.
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes, std::uint16_t start, std::uint16_t count);
std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes, std::uint16_t count);
