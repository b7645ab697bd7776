#include "platform/scan/Scanner.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// SANE reads its configuration once a run: a folder whose dll.conf names only the test backend.
class SaneTestBackend : public ::testing::Environment {
public:
    void SetUp() override {
        std::ofstream(m_dir.File("dll.conf")) << "test\n";
        ::setenv("SANE_CONFIG_DIR", m_dir.File("").c_str(), 1);
    }

private:
    adotest::TempDir m_dir;
};

const auto* const g_backend = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

TEST(Scanner, ScansOneColourPageAtTheNearestResolution) {
    std::string error;
    ASSERT_TRUE(scan::Initialise(error)) << error;
    const auto& devices = scan::Devices(false);
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(scan::ChosenDevice(), devices.front().name);
    scan::Scanner scanner;
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    scan::Page page;
    ASSERT_TRUE(scanner.ScanPage(page, error)) << error;
    EXPECT_EQ(page.channels, 3);
    EXPECT_GT(page.width, 100);
    EXPECT_GT(page.height, 100);
    EXPECT_EQ(page.pixels.size(), static_cast<std::size_t>(page.width) * page.height * 3);
    scanner.Cancel();
    // A second page from the same open device.
    EXPECT_TRUE(scanner.ScanPage(page, error)) << error;
    scanner.Close();
    EXPECT_FALSE(scanner.IsOpen());
}

TEST(Scanner, AFailingReadReportsSanesStatusAndTheNextScanWorks) {
    std::string error;
    scan::SetExtraOptions({{"read-return-value", "SANE_STATUS_IO_ERROR"}});
    scan::Scanner scanner;
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    scan::Page page;
    EXPECT_FALSE(scanner.ScanPage(page, error));
    EXPECT_NE(error.find(scan::StatusText(scanner.LastStatus())), std::string::npos) << error;
    EXPECT_TRUE(page.pixels.empty());
    scanner.Close();
    // The test device keeps its options between opens.
    scan::SetExtraOptions({{"read-return-value", "Default"}});
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    EXPECT_TRUE(scanner.ScanPage(page, error)) << error;
    scan::SetExtraOptions({});
}

TEST(Scanner, AnUnknownDeviceDoesNotOpen) {
    std::string error;
    scan::Scanner scanner;
    EXPECT_FALSE(scanner.Open("nosuch:9", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(scanner.IsOpen());
}

} // namespace
