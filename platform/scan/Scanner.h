#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The scanner through SANE. SANE is started once a run, at the first call that needs it, and the device
// list is kept until the user asks for it again. A Scanner drives one device: open, set the mode and the
// resolution, scan one page into memory, cancel, close. Every failing call answers false with SANE's
// status in the error text.
namespace scan {

struct Device {
    std::string name; // what SANE opens it by
    std::string vendor;
    std::string model;
    std::string type;
};

// One scanned page: 8 bits per sample, rows from the top, one (grey) or three (red, green, blue)
// samples per pixel.
struct Page {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;
};

// The shape of one frame as the device reports it.
struct FrameShape {
    int pixelsPerLine = 0;
    int bytesPerLine = 0;
    int samplesPerPixel = 1; // 3 for red, green and blue in one frame
    int depth = 8;           // bits a sample: 1 (line art), 8 or 16
};

// The whole lines of a frame's bytes as 8-bit samples, pixels x samples a line (a set bit of line art is
// black). False when the shape is one the device cannot mean: a line shorter than its pixels' samples, an
// unknown depth, or no whole line in the bytes.
bool FrameSamples(const std::vector<std::uint8_t>& raw, const FrameShape& shape, std::vector<std::uint8_t>& samples,
                  int& lines);

struct Settings {
    bool colour = true;
    int dotsPerInch = 200; // the device's nearest resolution is taken
};

// Starts SANE for the run when it has not started yet; false with the reason.
bool Initialise(std::string& error);
// The devices SANE knows, asked once a run and again with refresh; empty when SANE did not start.
const std::vector<Device>& Devices(bool refresh);
// The device that scans: the one chosen last, else the first one; empty when there is none.
std::string ChosenDevice();
void ChooseDevice(const std::string& name);
// SANE's text of a status code.
std::string StatusText(int status);

// Options set on every device after the mode and resolution, by name and value as text (tests make the
// test device fail with them). Empty by default.
void SetExtraOptions(std::vector<std::pair<std::string, std::string>> options);

class Scanner {
public:
    Scanner() = default;
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    bool Open(const std::string& deviceName, std::string& error);
    bool IsOpen() const { return m_handle != nullptr; }
    // Sets what the device offers of the settings; options it lacks are left as they are.
    bool Configure(const Settings& settings, std::string& error);
    // Scans one page (every frame of it) into memory.
    bool ScanPage(Page& page, std::string& error);
    // Ends a scan in progress; harmless when none runs.
    void Cancel();
    void Close();
    int LastStatus() const { return m_status; }

private:
    bool SetOption(const std::string& name, const std::string& value, std::string& error);
    bool Fail(int status, const std::string& what, std::string& error);

    void* m_handle = nullptr;
    int m_status = 0;
};

} // namespace scan
