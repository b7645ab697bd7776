/*
 * Runs a scan as a chain of blocking steps, each on a worker while the window thread waits.
 * OpenScanner opens and configures the chosen device, StartScan writes one page to the path in
 * m_strImage, and StopScan and CloseScanner end the session. Failures leave their text in
 * m_strError, which RunOneScan adds to its warning. The steps share one m_scanner, so their order
 * matters: StartScan refuses to run on a device that is not open.
 */
#include "app/archive/create/CImgScan.h"

#include "app/archive/create/CDlgSelectScanner.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/scan/ScanToJpeg.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr int kScanResolution = 200;
constexpr const char* kStarting = "正在连接扫描仪，请稍候...";
constexpr const char* kScanning = "正在扫描，请稍候...";
// Most calls are over at once: the wait window shows only for those that take longer.
constexpr std::chrono::milliseconds kWindowDelay{200};

// The scanner's calls wait for its helper program and the device: they run on a worker behind the wait
// window, never on the window thread.
template <class Work>
auto OffTheWindowThread(const char* text, Work&& work) {
    // The work is captured by reference, which is sound because OnWorker hands back its result
    // before this function returns.
    LongWork wait(text);
    wait.ShowAfter(kWindowDelay);
    return wait.OnWorker([&work](ui::WorkMonitor&) { return work(); });
}

} // namespace

CImgScan::CImgScan(QWidget* parent) : QWidget(parent) {}

CImgScan::~CImgScan() = default;

// The result is the scanner's last status or, when that is 0, -1. It is therefore never 0, the
// value that callers take for success.
long CImgScan::Fail(const std::string& error) {
    m_strError = error;
    return m_scanner.LastStatus() != 0 ? m_scanner.LastStatus() : -1;
}

int CImgScan::IsScannerAvailable() {
    std::string error;
    // Devices are asked for only once Initialise has succeeded. An empty list supplies no error
    // text, so the warning then shows just its own sentence.
    const bool found =
        OffTheWindowThread(kStarting, [&error] { return scan::Initialise(error) && !scan::Devices(false).empty(); });
    m_strError = found ? std::string() : error;
    return found ? 1 : 0;
}

long CImgScan::OpenScanner() {
    std::string error;
    const bool open = OffTheWindowThread(kStarting, [this, &error] {
        const std::string device = scan::ChosenDevice();
        if (device.empty()) {
            error = "没有设备";
            return false;
        }
        scan::Settings settings;
        settings.colour = true;
        settings.dotsPerInch = kScanResolution;
        // Configure runs only on an opened device. If either step fails, the Close below keeps a
        // half-prepared device from staying open.
        if (m_scanner.Open(device, error) && m_scanner.Configure(settings, error)) {
            return true;
        }
        m_scanner.Close();
        return false;
    });
    return open ? 0 : Fail(error);
}

long CImgScan::StartScan() {
    if (!m_scanner.IsOpen() || m_strImage.empty()) {
        return Fail("设备没有打开");
    }
    // Options set by SetJpegOptions are used through the caller's pointer, so they must outlive
    // the scan.
    JpegOptions& options = m_pJpegOptions != nullptr ? *m_pJpegOptions : theApp.m_tagJpegOptions;
    std::string error;
    LongWork work(kScanning);
    const bool scanned = work.OnWorker([&](ui::WorkMonitor&) {
        if (archivescan::ScanPageToJpeg(m_scanner, m_strImage, options, error)) {
            return true;
        }
        m_scanner.Close();
        return false;
    });
    return scanned ? 0 : Fail(error);
}

long CImgScan::StopScan() {
    OffTheWindowThread(kScanning, [this] { m_scanner.Cancel(); });
    return 0;
}

long CImgScan::CloseScanner() {
    OffTheWindowThread(kScanning, [this] { m_scanner.Close(); });
    return 0;
}

long CImgScan::ShowSelectScanner() {
    CDlgSelectScanner dialog(parentWidget());
    dialog.DoModal();
    return 0;
}

// The path must be set before StartScan, which rejects an empty one. A failed open or scan has
// already closed the device by the time the early return is reached, so no extra CloseScanner is
// needed there.
bool RunOneScan(CImgScan& scanner, const std::string& outputPath) {
    scanner.SetLongProperty6(1);
    scanner.SetLongProperty9(6);
    scanner.SetLongProperty5(1);
    scanner.SetLongProperty14(2);
    scanner.SetImageProperty(outputPath);
    scanner.SetBoolProperty16(false);
    const auto warn = [&scanner](const char* text) {
        std::string message = text;
        if (!scanner.LastError().empty()) {
            message += "\r\n" + scanner.LastError();
        }
        ui::MessageBox(message, "提示", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    };
    if (!scanner.IsScannerAvailable()) {
        return warn("没有找到扫描仪设备！");
    }
    if (scanner.OpenScanner() != 0) {
        return warn("打开扫描仪设备失败！");
    }
    if (scanner.StartScan() != 0) {
        return warn("扫描仪设备开始扫描失败！");
    }
    if (scanner.StopScan() != 0) {
        return warn("扫描仪设备停止扫描失败！");
    }
    if (scanner.CloseScanner() != 0) {
        return warn("关闭扫描仪设备失败！");
    }
    return true;
}
