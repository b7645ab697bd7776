/*
 * Runs Scanner with the real helper program and SANE's own test backend, and checks the status
 * texts and the conversion of raw lines by direct calls. A global environment prepares the
 * configuration before the first test, since the helper sees it only through the environment it is
 * started with. The scanning tests follow one path: open the chosen device, configure it, then
 * scan. The chosen device and the extra options are kept outside the Scanner objects, so a test
 * that changes the options has to put them back.
 */
#include "platform/scan/Scanner.h"
#include "platform/sys/turns/ShortTurns.h"
#include "tests/platform/sys/TaskTurn.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The staged helper, and a SANE configuration folder whose dll.conf names only the test backend (the
// helper inherits the environment).
class SaneTestBackend : public ::testing::Environment {
public:
    void SetUp() override {
        // The temporary stream is closed by the end of the statement, so the file is complete
        // before any helper can read it. The variable below has to be set before a helper starts,
        // because a process gets its environment at its start.
        std::ofstream(m_dir.File("dll.conf")) << "test\n";
        ::setenv("SANE_CONFIG_DIR", m_dir.File("").c_str(), 1);
        scan::SetHelperProgram(std::string(VELM_PROGRAM_DIR) + "/velm-scan");
    }

private:
    adotest::TempDir m_dir;
};

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership and deletes it, so nothing here may; the configuration folder lives as long as
// the test run.
const auto* const g_backend = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

TEST(Scanner, ScansOneColourPageAtTheNearestResolution) {
    std::string error;
    ASSERT_TRUE(scan::Initialise(error)) << error;
    const auto& devices = scan::Devices(false);
    ASSERT_FALSE(devices.empty());
    // As long as nobody has chosen, the first device of the list counts as the choice.
    EXPECT_EQ(scan::ChosenDevice(), devices.front().name);
    scan::Scanner scanner;
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    scan::Page page;
    ASSERT_TRUE(scanner.ScanPage(page, error)) << error;
    EXPECT_EQ(page.channels, 3);
    EXPECT_GT(page.width, 100);
    EXPECT_GT(page.height, 100);
    // The page has no padding between its lines, whatever the device itself sent.
    EXPECT_EQ(page.pixels.size(), static_cast<std::size_t>(page.width) * page.height * 3);
    // The page is already complete, so this must neither close the device nor lose its settings:
    // the next scan follows without Open or Configure.
    scanner.Cancel();
    // A second page from the same open device.
    EXPECT_TRUE(scanner.ScanPage(page, error)) << error;
    scanner.Close();
    EXPECT_FALSE(scanner.IsOpen());
}

TEST(Scanner, AFailingReadReportsSanesStatusAndTheNextScanWorks) {
    std::string error;
    // An option of the test backend that makes its reads return the given status. It is set before
    // Configure, which sends the extra options along.
    scan::SetExtraOptions({{"read-return-value", "SANE_STATUS_IO_ERROR"}});
    scan::Scanner scanner;
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    scan::Page page;
    EXPECT_FALSE(scanner.ScanPage(page, error));
    EXPECT_NE(error.find(scan::StatusText(scanner.LastStatus())), std::string::npos) << error;
    EXPECT_TRUE(page.pixels.empty());
    EXPECT_EQ(scanner.LastStatus(), SANE_STATUS_IO_ERROR);
    // What the dialogs do after a failure keeps the status they answer with.
    scanner.Cancel();
    scanner.Close();
    EXPECT_EQ(scanner.LastStatus(), SANE_STATUS_IO_ERROR);
    // The test device keeps its options between opens.
    scan::SetExtraOptions({{"read-return-value", "Default"}});
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    EXPECT_TRUE(scanner.ScanPage(page, error)) << error;
    // Keeps the option from being sent in the tests that follow.
    scan::SetExtraOptions({});
}

TEST(Scanner, StatusTextsAreSanesOwn) {
    // 99 and -1 are no SANE status at all; SANE has a text for such numbers too, and it must be
    // the same one.
    for (int status : {0, 1, 2, 4, 5, 9, 10, 11, 12, 99, -1}) {
        EXPECT_EQ(scan::StatusText(status), sane_strstatus(static_cast<SANE_Status>(status))) << status;
    }
}

TEST(Scanner, AFrameIsConvertedOnlyWhenItsLinesHoldTheirPixels) {
    struct Case {
        const char* name;
        scan::FrameShape shape;
        bool converted;
    };
    // A shape is pixels per line, bytes per line, samples per pixel and bits per sample. 100
    // pixels of line art need 100 bits: 12 bytes hold 96, so it takes 13. At 16 bits, 100 grey
    // samples need 200 bytes and 100 colour pixels 600, so 300 is too short.
    const Case cases[] = {
        {"colour", {100, 300, 3, 8}, true},
        {"colour line one byte short", {100, 299, 3, 8}, false},
        {"grey with padding", {100, 104, 1, 8}, true},
        {"line art", {100, 13, 1, 1}, true},
        {"line art one byte short", {100, 12, 1, 1}, false},
        {"16 bits", {100, 200, 1, 16}, true},
        {"16 bits one byte short", {100, 199, 1, 16}, false},
        {"16-bit colour at the 8-bit length", {100, 300, 3, 16}, false},
        {"depth 4", {100, 50, 1, 4}, false},
        {"no pixels", {0, 300, 3, 8}, false},
    };
    for (const Case& c : cases) {
        // Three lines exactly as long as the device says, in a block of their own so a read past is seen.
        const auto lineBytes = static_cast<std::size_t>(std::max(c.shape.bytesPerLine, 0));
        std::vector<std::uint8_t> raw(lineBytes * 3, 0x80);
        // The buffer and the line count start with values that a refusal has to replace: the count
        // goes from -1 to 0 and the buffer ends up empty.
        sys::ByteBuffer samples(1, 1);
        int lines = -1;
        EXPECT_EQ(scan::FrameSamples(raw.data(), raw.size(), c.shape, samples, lines), c.converted) << c.name;
        if (c.converted) {
            EXPECT_EQ(lines, 3) << c.name;
            // One byte comes out per sample at whatever depth went in. Three lines of 100 grey
            // pixels give 300 bytes, from 13-byte and 200-byte lines alike.
            EXPECT_EQ(samples.size(), static_cast<std::size_t>(c.shape.pixelsPerLine) * c.shape.samplesPerPixel * 3)
                << c.name;
        } else {
            EXPECT_EQ(lines, 0) << c.name;
            EXPECT_TRUE(samples.empty()) << c.name;
        }
    }
    // Fewer bytes than one line: nothing to convert.
    sys::ByteBuffer samples;
    int lines = 0;
    const std::vector<std::uint8_t> short_(299, 0);
    EXPECT_FALSE(scan::FrameSamples(short_.data(), short_.size(), {100, 300, 3, 8}, samples, lines));
}

// The threads of this process's running helpers.
std::vector<int> HelperThreads() {
    std::vector<int> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries that are no process have no such line to read, and a process may end during the
        // walk; both are passed over.
        if (!std::getline(stat, line) || line.find("(velm-scan)") == std::string::npos) {
            continue;
        }
        // The name in brackets could itself hold spaces or brackets, so the fields are counted
        // from the last one. From "70 (velm-scan) S 45" this leaves "S 45": the state, then the
        // parent.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        // Leaves out helpers that belong to another test program running at the same time.
        if (parent != ::getpid()) {
            continue;
        }
        // Linux keeps one folder per thread here, named by the thread's number.
        for (const auto& task : std::filesystem::directory_iterator(entry.path() / "task")) {
            threads.push_back(std::stoi(task.path().filename().string()));
        }
    }
    return threads;
}

TEST(Scanner, TheHelperRunsAsSoonAsItIsWokenOnABusyMachine) {
    if (systest::TurnOf(0) == 0) {
        GTEST_SKIP() << "this system reports no turn of its own for a process";
    }
    std::string error;
    scan::Scanner scanner;
    ASSERT_TRUE(scanner.Open(scan::ChosenDevice(), error)) << error;
    ASSERT_TRUE(scanner.Configure({true, 200}, error)) << error;
    scan::Page page;
    ASSERT_TRUE(scanner.ScanPage(page, error)) << error;
    // Taken while the device is still open, so the helper that has just scanned is there to be
    // looked at.
    const std::vector<int> threads = HelperThreads();
    ASSERT_FALSE(threads.empty());
    // Turns belong to a thread and not to the process, so checking the main thread alone would not
    // be enough.
    for (int thread : threads) {
        EXPECT_EQ(systest::TurnOf(thread), sys::kShortTurnNanoseconds) << "thread " << thread;
    }
    // This process keeps the system's turns.
    EXPECT_NE(systest::TurnOf(0), sys::kShortTurnNanoseconds);
    scanner.Cancel();
    scanner.Close();
}

TEST(Scanner, AnUnknownDeviceDoesNotOpen) {
    std::string error;
    scan::Scanner scanner;
    EXPECT_FALSE(scanner.Open("nosuch:9", error));
    // Some text has to be there for the user; its wording is not fixed here.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(scanner.IsOpen());
}

} // namespace
