#pragma once

#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/sys/DefaultInitAllocator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The scanner through SANE. SANE runs in the helper program velm-scan (platform/scan/protocol/ScanProtocol.h says
// what they say to each other), never in this process: a backend that hangs or crashes takes only the
// helper with it, and the helper is ended when it stays silent longer than the answer limit. The device
// list is asked for once a run and kept until the user asks for it again. A Scanner drives one device
// through a helper of its own: open, set the mode and the resolution, scan one page into memory, cancel,
// close. Every failing call answers false with SANE's status in the error text, or with what became of
// the helper.
namespace scan {

class HelperProcess;

// One scanned page: 8 bits per sample, rows from the top, one (grey) or three (red, green, blue)
// samples per pixel.
struct Page {
    int width = 0;
    int height = 0;
    int channels = 3;
    sys::ByteBuffer pixels;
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
bool FrameSamples(const std::uint8_t* raw, std::size_t size, const FrameShape& shape, sys::ByteBuffer& samples,
                  int& lines);

struct Settings {
    bool colour = true;
    int dotsPerInch = 200; // the device's nearest resolution is taken
};

// The helper program: velm-scan beside the running program unless another is set ("" sets it back). The
// devices are asked for again after it changes.
void SetHelperProgram(std::string path);
std::string HelperProgram();
// How long the helper may stay silent while an answer is due before it is taken to hang and ended. A
// scanner warming its lamp or a network search may take a minute.
constexpr std::chrono::milliseconds kAnswerLimit{90000};
void SetAnswerLimit(std::chrono::milliseconds limit);

// Asks for the devices when they have not been asked for yet in this run; false with the reason when
// the helper or SANE in it did not start.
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
    Scanner();
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    bool Open(const std::string& deviceName, std::string& error);
    bool IsOpen() const;
    // Sets what the device offers of the settings; options it lacks are left as they are.
    bool Configure(const Settings& settings, std::string& error);
    // Scans one page (every frame of it) into memory.
    bool ScanPage(Page& page, std::string& error);
    // The same page taken line by line while the device sends the rest, so that it can be written as it is
    // scanned. BeginPage starts it. A page of one frame of 8-bit grey or colour lines without padding and of
    // a height known beforehand comes back streaming: page then holds its width, the height the device
    // promised and its channels but no pixels, PageLine gives each line once its bytes came, and FinishPage
    // reads the rest and gives the page as it came. Any other page comes back whole, as from ScanPage.
    bool BeginPage(Page& page, bool& streaming, std::string& error);
    // Line y of the page begun, valid until the next call; null when the frame ended before it or the scan
    // failed (FinishPage then says why).
    const std::uint8_t* PageLine(int y);
    bool FinishPage(Page& page, std::string& error);
    // Ends a scan in progress (from another thread: its helper is ended and ScanPage answers false);
    // harmless when none runs.
    void Cancel();
    void Close();
    int LastStatus() const { return m_status; }
    // Whether ScanPage runs now.
    bool IsScanning() const { return m_scanning; }

private:
    bool Fail(int status, const std::string& what, std::string& error);
    // Ends the helper after it failed (hung, died, or said what is no answer) with the text for it.
    bool HelperFailed(int receipt, std::string& error);
    // Reads the frame's bytes onto the end of raw until it holds the bytes wanted or the status that ends
    // the frame came (ended then).
    bool ReadFrame(sys::ByteBuffer& raw, std::size_t wanted, bool& ended, std::string& error);
    bool AwaitStatus(int call, const std::string& what, std::string& error);
    void EndPage();

    // The page being streamed: its frame's bytes as they came, the length of its lines, whether its status
    // came, and the reason it failed.
    struct Streamed {
        sys::ByteBuffer raw;
        std::size_t lineBytes = 0;
        int width = 0;
        int channels = 0;
        bool ended = false;
        bool failed = false;
        std::string error;
    };

    std::unique_ptr<HelperProcess> m_helper;
    Streamed m_page;
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_cancelled{false};
    int m_status = 0;
};

} // namespace scan
