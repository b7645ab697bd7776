#include "app/archive/create/CImgScan.h"

#include "app/archive/create/CDlgSelectScanner.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/scan/ScanToJpeg.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr int kScanResolution = 200;

} // namespace

CImgScan::CImgScan(QWidget* parent) : QWidget(parent) {}

CImgScan::~CImgScan() = default;

long CImgScan::Fail(const std::string& error) {
    m_strError = error;
    m_scanner.Close();
    return m_scanner.LastStatus() != 0 ? m_scanner.LastStatus() : -1;
}

int CImgScan::IsScannerAvailable() {
    std::string error;
    if (!scan::Initialise(error)) {
        m_strError = error;
        return 0;
    }
    m_strError.clear();
    return scan::Devices(false).empty() ? 0 : 1;
}

long CImgScan::OpenScanner() {
    std::string error;
    const std::string device = scan::ChosenDevice();
    if (device.empty()) {
        return Fail("没有设备");
    }
    if (!m_scanner.Open(device, error)) {
        return Fail(error);
    }
    scan::Settings settings;
    settings.colour = true;
    settings.dotsPerInch = kScanResolution;
    if (!m_scanner.Configure(settings, error)) {
        return Fail(error);
    }
    return 0;
}

long CImgScan::StartScan() {
    if (!m_scanner.IsOpen() || m_strImage.empty()) {
        return Fail("设备没有打开");
    }
    JpegOptions& options = m_pJpegOptions != nullptr ? *m_pJpegOptions : theApp.m_tagJpegOptions;
    std::string error;
    LongWork work("正在扫描，请稍候...");
    const bool scanned = work.OnWorker(
        [&](ui::WorkMonitor&) { return archivescan::ScanPageToJpeg(m_scanner, m_strImage, options, error); });
    if (!scanned) {
        return Fail(error);
    }
    return 0;
}

long CImgScan::StopScan() {
    m_scanner.Cancel();
    return 0;
}

long CImgScan::CloseScanner() {
    m_scanner.Close();
    return 0;
}

long CImgScan::ShowSelectScanner() {
    CDlgSelectScanner dialog(parentWidget());
    dialog.DoModal();
    return 0;
}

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
