// The scanner's calls from the scanning dialogs wait for its helper program and the device: its start, the
// device list, open, configure, cancel and close run on a worker behind the wait window, and a helper that
// the system cannot end holds the program no longer than seconds.
#include "ArchiveDialogsSupport.h"

#include "app/archive/create/CDlgSelectScanner.h"
#include "app/archive/create/CImgScan.h"
#include "platform/scan/HelperProcess.h"
#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/scan/Scanner.h"
#include "tests/app/StallCheck.h"

#include <sane/sane.h>
#include <signal.h>
#include <sys/stat.h>

#include <QListWidget>

namespace {

using archivetest::ArchiveDialogsTest;
using Bytes = std::vector<std::uint8_t>;

// Longer than the watchdog allows the window thread.
constexpr const char* kSlow = "0.6";
constexpr int kDeviceList = 1000;

Bytes Good(scan::SaneCall call) {
    return scan::EncodeStatus({call, SANE_STATUS_GOOD, ""});
}

Bytes Join(const std::vector<Bytes>& frames) {
    Bytes all;
    for (const Bytes& frame : frames) {
        all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
}

// What a scanner says, in the order the scanning dialogs ask.
const Bytes kStarted = Good(scan::SaneCall::Init);
const Bytes kListed = scan::EncodeDevices({{"test:0", "Noname", "frontend-tester", "virtual device"},
                                           {"test:1", "Noname", "frontend-tester", "virtual device"}});
const Bytes kOpened = Join({Good(scan::SaneCall::Open), Good(scan::SaneCall::ControlOption)});
const Bytes kScanned =
    Join({scan::EncodeParameters({SANE_FRAME_RGB, 1, 300, 100, 10, 8}),
          scan::EncodeFrame(scan::Message::Bytes, Bytes(3000, 0x80)),
          scan::EncodeStatus({scan::SaneCall::Read, SANE_STATUS_EOF, ""}), Good(scan::SaneCall::Cancel)});
const Bytes kClosed = Good(scan::SaneCall::Close);

class SlowScanner : public ArchiveDialogsTest {
protected:
    void TearDown() override {
        scan::HelperProcess::SetSignalSender({});
        scan::SetAnswerLimit(scan::kAnswerLimit);
        scan::SetHelperProgram(std::string(VELM_PROGRAM_DIR) + "/velm-scan");
        ArchiveDialogsTest::TearDown();
    }

    // A helper that says each part after its pause (an empty pause: at once), then reads what it is told
    // until the program ends; or, hanging, says nothing more.
    void UseHelper(const std::vector<std::pair<const char*, Bytes>>& parts, bool hangs = false) {
        std::string script = "#!/bin/sh\necho $$ > '" + m_dir.File("helper.pid") + "'\n";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string file = m_dir.File("part" + std::to_string(i));
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(parts[i].second.data()),
                       static_cast<std::streamsize>(parts[i].second.size()));
            if (*parts[i].first != '\0') {
                script += std::string("sleep ") + parts[i].first + "\n";
            }
            script += "cat '" + file + "'\n";
        }
        script += hangs ? "sleep 60\n" : "exec cat >/dev/null\n";
        const std::string path = m_dir.File("slow-scan");
        std::ofstream(path) << script;
        ::chmod(path.c_str(), 0755);
        scan::SetHelperProgram(path);
    }

    int HelperPid() {
        int pid = 0;
        std::ifstream(m_dir.File("helper.pid")) >> pid;
        return pid;
    }
};

TEST_F(SlowScanner, AScanOfASlowScannerLeavesTheWindowThreadFree) {
    UseHelper({{kSlow, kStarted}, {kSlow, kListed}, {kSlow, kOpened}, {"", kScanned}, {kSlow, kClosed}});
    CImgScan scanner;
    scanner.SetJpegOptions(&m_app.m_tagJpegOptions);
    const std::string page = m_dir.File("1.jpg");
    apptest::StallCheck stalls;
    EXPECT_TRUE(RunOneScan(scanner, page)) << scanner.LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_TRUE(std::filesystem::exists(page));
}

TEST_F(SlowScanner, TheScannerChoiceListsTheDevicesOffTheWindowThread) {
    UseHelper({{kSlow, kStarted}, {kSlow, kListed}});
    int listed = -1;
    m_dialogs.QueueScript([&listed](ui::Dialog& dialog) {
        auto* list = dialog.GetDlgItemAs<QListWidget>(kDeviceList);
        listed = list != nullptr ? list->count() : -1;
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgSelectScanner choice;
    apptest::StallCheck stalls;
    choice.DoModal();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(listed, 2);
}

TEST_F(SlowScanner, AHelperTheSystemCannotEndHoldsTheCloseForSecondsOnly) {
    UseHelper({{"", kStarted}, {"", kListed}, {"", kOpened}, {"", kScanned}}, true);
    scan::SetAnswerLimit(std::chrono::milliseconds(300));
    // Neither SIGTERM nor SIGKILL reaches it, as with a process stuck in a device driver.
    scan::HelperProcess::SetSignalSender(
        [](int, int signal) { return signal == SIGTERM || signal == SIGKILL ? 0 : -1; });
    CImgScan scanner;
    scanner.SetJpegOptions(&m_app.m_tagJpegOptions);
    ASSERT_EQ(scanner.IsScannerAvailable(), 1) << scanner.LastError();
    ASSERT_EQ(scanner.OpenScanner(), 0) << scanner.LastError();
    scanner.SetImageProperty(m_dir.File("1.jpg"));
    ASSERT_EQ(scanner.StartScan(), 0) << scanner.LastError();
    EXPECT_EQ(scanner.StopScan(), 0);
    {
        apptest::StallCheck stalls;
        EXPECT_EQ(scanner.CloseScanner(), 0);
        EXPECT_TRUE(stalls.NoStall());
    }
    // The helper is still there: it is ended now for real, and the thread left waiting for it takes it.
    scan::HelperProcess::SetSignalSender({});
    const int pid = HelperPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(-pid, 0), 0) << "it was not ended";
    ::kill(-pid, SIGKILL);
}

} // namespace
