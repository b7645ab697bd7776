#pragma once

#include "platform/scan/Scanner.h"

#include <QWidget>
#include <string>

struct JpegOptions;

// The scanner control of the scanning dialogs: the properties they set before each scan and the six
// calls they make, served by SANE. A scan writes the page as a JPEG file at the image property's path.
// Every call that speaks with the scanner's helper program (its start, the device list, open, configure,
// scan, cancel, close) runs off the UI thread under the wait window. Every failing call cancels and
// closes the device and keeps SANE's status for the message.
class CImgScan : public QWidget {
public:
    explicit CImgScan(QWidget* parent = nullptr);
    ~CImgScan() override;

    void SetLongProperty6(long value) { m_nProperty6 = value; }
    void SetLongProperty9(long value) { m_nProperty9 = value; }
    void SetLongProperty5(long value) { m_nProperty5 = value; }
    void SetLongProperty14(long value) { m_nProperty14 = value; }
    void SetImageProperty(const std::string& path) { m_strImage = path; }
    void SetBoolProperty16(bool value) { m_bProperty16 = value; }

    // TRUE when SANE knows a device.
    int IsScannerAvailable();
    // 0 when the call did what it says; anything else is a failure (see LastError).
    long OpenScanner();
    long StartScan();
    long StopScan();
    long CloseScanner();
    // The device choice "选择扫描仪": asks SANE for its devices again.
    long ShowSelectScanner();

    // SANE's status text of the last failing call.
    const std::string& LastError() const { return m_strError; }
    // The JPEG options pages are written with (the application's by default).
    void SetJpegOptions(JpegOptions* options) { m_pJpegOptions = options; }

private:
    long Fail(const std::string& error);

    scan::Scanner m_scanner;
    std::string m_strImage;
    std::string m_strError;
    JpegOptions* m_pJpegOptions = nullptr;
    long m_nProperty6 = 0;
    long m_nProperty9 = 0;
    long m_nProperty5 = 0;
    long m_nProperty14 = 0;
    bool m_bProperty16 = false;
};

// One scan as both scanning dialogs run it: the properties, then the five calls in order, stopping at the
// first that fails with its message ("提示", warning icon) and SANE's status. True when the page file
// exists.
bool RunOneScan(CImgScan& scanner, const std::string& outputPath);
