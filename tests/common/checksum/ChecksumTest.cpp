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

TEST(Crc32FileMissing, GivesEmptyText) {
    EXPECT_EQ(GetFileCrc32String("/nonexistent/velm/crc.bin"), "");
}

} // namespace
