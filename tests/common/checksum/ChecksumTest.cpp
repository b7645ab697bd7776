#include "common/checksum/CCrc32.h"
#include "common/checksum/Crc16Modbus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Crc16Modbus, KnownAnswerHasBytesExchanged) {
    auto digits = Bytes("123456789");
    EXPECT_EQ(Crc16Modbus(digits, 9), 0x374B);
    EXPECT_EQ(Crc16Modbus(digits, 0, 9), 0x374B);
}

TEST(Crc16Modbus, EmptyAndWrappedCountsGiveInitialValue) {
    std::vector<std::uint8_t> big(65536, 0x55);
    EXPECT_EQ(Crc16Modbus(big, 0), 0xFFFF);
    // A caller's 65536 becomes 0 in the 16-bit count.
    EXPECT_EQ(Crc16Modbus(big, static_cast<std::uint16_t>(65536)), 0xFFFF);
}

TEST(Crc16Modbus, StartOffsetSkipsLeadingBytes) {
    auto framed = Bytes("xx123456789");
    EXPECT_EQ(Crc16Modbus(framed, 2, 9), 0x374B);
}

TEST(Crc32, KnownAnswer) {
    CCrc32 crc;
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.Compute("", 0), 0u);
}

// The CRC bit by bit, as its definition gives it.
std::uint32_t BitwiseCrc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
        }
    }
    return ~reg;
}

std::vector<std::uint8_t> Noise(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

TEST(Crc32, RunningCrcOverPiecesMatchesTheDefinition) {
    // Lengths around the word sizes a fast CRC works in, and a split at every kind of place.
    for (std::size_t size : {1u, 3u, 7u, 8u, 9u, 31u, 32u, 33u, 1000u, 70001u}) {
        const auto bytes = Noise(size);
        const std::uint32_t expected = BitwiseCrc32(bytes);
        CCrc32 crc;
        EXPECT_EQ(crc.Compute(bytes.data(), size), expected) << size;
        for (std::size_t split : {std::size_t{0}, std::size_t{1}, size / 3, size - 1}) {
            const std::uint32_t head = crc.Update(0, bytes.data(), split);
            EXPECT_EQ(crc.Update(head, bytes.data() + split, size - split), expected) << size << " at " << split;
        }
    }
}

class Crc32File : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        std::ofstream(m_path, std::ios::binary) << bytes;
        return m_path;
    }
    void TearDown() override { std::filesystem::remove(m_path); }
    // CTest runs the cases of this fixture in parallel processes: each needs a file of its own.
    std::string m_path = testing::TempDir() + "crc32_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
                         "_" + std::to_string(::getpid()) + ".bin";
};

TEST_F(Crc32File, TextIsUpperHexWithoutLeadingZeros) {
    EXPECT_EQ(GetFileCrc32String(Write("123456789")), "CBF43926");
    EXPECT_EQ(GetFileCrc32String(Write("")), "0");
}

TEST_F(Crc32File, SmallCrcHasNoLeadingZeros) {
    // Find a short input whose CRC has its upper 16 bits zero.
    CCrc32 crc;
    std::string input;
    for (unsigned n = 0;; ++n) {
        input = std::to_string(n);
        if (crc.Compute(input.data(), input.size()) <= 0xFFFF) {
            break;
        }
    }
    EXPECT_LE(GetFileCrc32String(Write(input)).size(), 4u);
}

TEST_F(Crc32File, FileLongerThanOneReadIsWhole) {
    const auto bytes = Noise(200000);
    char text[16];
    std::snprintf(text, sizeof text, "%X", BitwiseCrc32(bytes));
    EXPECT_EQ(GetFileCrc32String(Write(std::string(bytes.begin(), bytes.end()))), text);
}

TEST(Crc32FileMissing, GivesEmptyText) {
    EXPECT_EQ(GetFileCrc32String("/nonexistent/velm/crc.bin"), "");
    // Opens but cannot be read: not the CRC of nothing.
    EXPECT_EQ(GetFileCrc32String(testing::TempDir()), "");
}

} // namespace
