/*
 * Computes the checksum a byte at a time: each input byte is XORed with the CRC's low-order half
 * to pick an entry, whose two halves then update the running value. That value is kept as two
 * bytes already in exchanged order, so the result needs no swap at the end.
 */
#include "common/checksum/Crc16Modbus.h"

#include <array>

namespace {

// The two tables of the table-driven CRC-16 of the MODBUS serial-line standard, computed once
// from the reflected polynomial 0xA001 instead of being spelled out.
struct ModbusTables {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> low{};
    ModbusTables() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
            }
            // For index 1 the eight steps end at 0xC0C1, so high gets 0xC1 and low 0xC0.
            high[i] = static_cast<std::uint8_t>(crc & 0xFF);
            low[i] = static_cast<std::uint8_t>(crc >> 8);
        }
    }
};

const ModbusTables& Tables() {
    static const ModbusTables tables;
    return tables;
}

} // namespace

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes, std::uint16_t start, std::uint16_t count) {
    if (count == 0) {
        return 0xFFFF;
    }
    const ModbusTables& t = Tables();
    std::uint8_t hi = 0xFF;
    std::uint8_t lo = 0xFF;
    // Clamped to the span: a start at or past its end reads nothing and gives 0xFFFF.
    const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t(start) + count);
    for (std::size_t i = start; i < end; ++i) {
        std::uint8_t index = bytes[i] ^ hi;
        hi = lo ^ t.high[index];
        lo = t.low[index];
    }
    return static_cast<std::uint16_t>(hi << 8 | lo);
}

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes, std::uint16_t count) {
    return Crc16Modbus(bytes, 0, count);
}
