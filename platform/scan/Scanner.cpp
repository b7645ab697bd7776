#include "platform/scan/Scanner.h"

#include "platform/scan/HelperProcess.h"
#include "platform/sys/ProgramFile.h"

#include <sane/sane.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace scan {

namespace {

// A page larger than this is refused rather than filling the memory (A3 at 1200 dpi in colour is less).
constexpr std::size_t kMaxPageBytes = 1024u * 1024u * 1024u;
constexpr char kHelperFileName[] = "velm-scan";

std::mutex g_mutex; // the device list
bool g_listed = false;
std::vector<Device> g_devices;

std::mutex g_settingsMutex; // what follows
std::string g_chosen;
std::vector<std::pair<std::string, std::string>> g_extraOptions;
std::string g_helper;
std::atomic<std::int64_t> g_answerLimit{kAnswerLimit.count()};

std::chrono::milliseconds AnswerLimit() {
    return std::chrono::milliseconds(g_answerLimit.load());
}

std::vector<std::pair<std::string, std::string>> ExtraOptions() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_extraOptions;
}

using Receipt = HelperProcess::Receipt;

// What became of a helper that gave no answer, for the clerk; the status the call fails with.
std::string HelperFailureText(Receipt receipt, int waitStatus, bool cancelled, int& status) {
    status = SANE_STATUS_IO_ERROR;
    switch (receipt) {
    case Receipt::Silent:
        return "扫描仪没有响应，扫描程序已被结束";
    case Receipt::Garbled:
        return "扫描程序的回答无法识别";
    case Receipt::Frame:
    case Receipt::Ended:
        break;
    }
    if (cancelled) {
        status = SANE_STATUS_CANCELLED;
        return "扫描已取消";
    }
    std::string text = "扫描程序意外结束";
    if (waitStatus != -1 && WIFEXITED(waitStatus)) {
        text += "（退出码" + std::to_string(WEXITSTATUS(waitStatus)) + "）";
    } else if (waitStatus != -1 && WIFSIGNALED(waitStatus)) {
        text += "（信号" + std::to_string(WTERMSIG(waitStatus)) + "）";
    }
    return text;
}

// Starts a helper and takes its word on whether SANE started in it; false with the reason (the helper
// is ended then).
bool StartHelper(HelperProcess& helper, int& status, std::string& error) {
    status = SANE_STATUS_IO_ERROR;
    if (!helper.Start(HelperProgram(), error)) {
        return false;
    }
    Frame frame;
    const Receipt receipt = helper.Receive(frame, AnswerLimit());
    StatusMessage started;
    if (receipt != Receipt::Frame || !DecodeStatus(frame, started) || started.call != SaneCall::Init) {
        helper.End(receipt != Receipt::Ended);
        error = HelperFailureText(receipt == Receipt::Frame ? Receipt::Garbled : receipt, helper.WaitStatus(), false,
                                  status);
        return false;
    }
    status = started.status;
    if (status != SANE_STATUS_GOOD) {
        helper.End();
        error = "SANE：" + StatusText(status);
        return false;
    }
    return true;
}

// One helper with no device open is kept for the next list or open, so that a scan does not wait for SANE
// to start again (it takes longer than a page). It is never destroyed: when the program ends, the helper
// reads the end of its input and ends too.
std::mutex g_spareMutex;
HelperProcess* g_spare = nullptr;

// The spare helper, else a new one; null with the reason when none could be started.
std::unique_ptr<HelperProcess> TakeHelper(int& status, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(g_spareMutex);
        std::unique_ptr<HelperProcess> spare(std::exchange(g_spare, nullptr));
        if (spare != nullptr && spare->Alive()) {
            status = SANE_STATUS_GOOD;
            return spare;
        }
    }
    auto helper = std::make_unique<HelperProcess>();
    if (!StartHelper(*helper, status, error)) {
        return nullptr;
    }
    return helper;
}

// Keeps a helper that answered its last command and has no device open as the spare.
void KeepHelper(std::unique_ptr<HelperProcess> helper) {
    {
        std::lock_guard<std::mutex> lock(g_spareMutex);
        if (g_spare == nullptr) {
            g_spare = helper.release();
            return;
        }
    }
    helper->Send(EncodeFrame(Message::Quit, {}));
}

void DropSpareHelper() {
    std::unique_ptr<HelperProcess> spare;
    {
        std::lock_guard<std::mutex> lock(g_spareMutex);
        spare.reset(std::exchange(g_spare, nullptr));
    }
    if (spare != nullptr) {
        spare->Send(EncodeFrame(Message::Quit, {}));
    }
}

// The devices; false with the reason.
bool ListDevices(std::vector<Device>& devices, std::string& error) {
    devices.clear();
    int status = 0;
    std::unique_ptr<HelperProcess> helper = TakeHelper(status, error);
    if (helper == nullptr) {
        return false;
    }
    Frame frame;
    Receipt receipt = Receipt::Ended;
    if (helper->Send(EncodeFrame(Message::List, {}))) {
        receipt = helper->Receive(frame, AnswerLimit());
    }
    StatusMessage failed;
    if (receipt == Receipt::Frame && DecodeDevices(frame, devices)) {
        KeepHelper(std::move(helper));
        return true;
    }
    if (receipt == Receipt::Frame && DecodeStatus(frame, failed) && failed.call == SaneCall::GetDevices) {
        KeepHelper(std::move(helper));
        error = "SANE：" + StatusText(failed.status);
        return false;
    }
    helper->End(receipt != Receipt::Ended);
    error =
        HelperFailureText(receipt == Receipt::Frame ? Receipt::Garbled : receipt, helper->WaitStatus(), false, status);
    return false;
}

// The device says how long its lines are and how many pixels they hold; a line too short for its pixels
// would be read past its end.
bool ShapeFits(const FrameShape& shape) {
    if (shape.pixelsPerLine <= 0 || shape.bytesPerLine <= 0 || shape.samplesPerPixel <= 0 ||
        (shape.depth != 1 && shape.depth != 8 && shape.depth != 16)) {
        return false;
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(shape.pixelsPerLine) *
                               static_cast<std::uint64_t>(shape.samplesPerPixel) *
                               static_cast<std::uint64_t>(shape.depth);
    return (bits + 7) / 8 <= static_cast<std::uint64_t>(shape.bytesPerLine);
}

} // namespace

bool FrameSamples(const std::uint8_t* raw, std::size_t size, const FrameShape& shape, sys::ByteBuffer& samples,
                  int& lines) {
    samples.clear();
    lines = 0;
    if (!ShapeFits(shape)) {
        return false;
    }
    const std::size_t perLine = static_cast<std::size_t>(shape.pixelsPerLine) * shape.samplesPerPixel;
    const auto lineBytes = static_cast<std::size_t>(shape.bytesPerLine);
    const std::size_t whole = size / lineBytes;
    if (whole == 0 || whole > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    lines = static_cast<int>(whole);
    samples.resize(perLine * whole);
    for (std::size_t y = 0; y < whole; ++y) {
        const std::uint8_t* row = raw + y * lineBytes;
        std::uint8_t* target = samples.data() + y * perLine;
        if (shape.depth == 8) {
            std::memcpy(target, row, perLine);
        } else if (shape.depth == 16) {
            for (std::size_t s = 0; s < perLine; ++s) {
                std::uint16_t word;
                std::memcpy(&word, row + 2 * s, 2);
                target[s] = static_cast<std::uint8_t>(word >> 8);
            }
        } else {
            for (std::size_t s = 0; s < perLine; ++s) {
                target[s] = (row[s / 8] & (0x80 >> (s % 8))) != 0 ? 0 : 255;
            }
        }
    }
    return true;
}

void SetHelperProgram(std::string path) {
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        g_helper = std::move(path);
    }
    DropSpareHelper();
    // The devices were another program's to list.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listed = false;
    g_devices.clear();
}

std::string HelperProgram() {
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        if (!g_helper.empty()) {
            return g_helper;
        }
    }
    return sys::ProgramFolder(true) + kHelperFileName;
}

void SetAnswerLimit(std::chrono::milliseconds limit) {
    g_answerLimit = limit.count();
}

bool Initialise(std::string& error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_listed) {
        g_listed = ListDevices(g_devices, error);
    }
    return g_listed;
}

const std::vector<Device>& Devices(bool refresh) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_listed || refresh) {
        std::string error;
        g_listed = ListDevices(g_devices, error);
    }
    return g_devices;
}

std::string ChosenDevice() {
    const std::vector<Device>& devices = Devices(false);
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    for (const Device& device : devices) {
        if (device.name == g_chosen) {
            return g_chosen;
        }
    }
    return devices.empty() ? std::string() : devices.front().name;
}

void ChooseDevice(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_chosen = name;
}

std::string StatusText(int status) {
    // SANE's own texts (sane_strstatus), so that messages read the same without SANE in this process.
    static const char* const kTexts[] = {
        "Success",
        "Operation not supported",
        "Operation was canceled",
        "Device busy",
        "Invalid argument",
        "End of file reached",
        "Document feeder jammed",
        "Document feeder out of documents",
        "Scanner cover is open",
        "Error during device I/O",
        "Out of memory",
        "Access to resource has been denied",
    };
    if (status >= 0 && static_cast<std::size_t>(status) < std::size(kTexts)) {
        return kTexts[status];
    }
    return "Unknown SANE status code " + std::to_string(status);
}

void SetExtraOptions(std::vector<std::pair<std::string, std::string>> options) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_extraOptions = std::move(options);
}

Scanner::Scanner() = default;

Scanner::~Scanner() {
    Close();
}

bool Scanner::IsOpen() const {
    return m_helper != nullptr && m_helper->Running();
}

bool Scanner::Fail(int status, const std::string& what, std::string& error) {
    m_status = status;
    error = what + "：" + StatusText(status);
    return false;
}

bool Scanner::HelperFailed(int receipt, std::string& error) {
    const auto how = static_cast<Receipt>(receipt);
    // One that hangs or talks nonsense is not asked to end by itself.
    m_helper->End(how != Receipt::Ended);
    error = HelperFailureText(how, m_helper->WaitStatus(), m_cancelled, m_status);
    return false;
}

bool Scanner::AwaitStatus(int call, const std::string& what, std::string& error) {
    Frame frame;
    const Receipt receipt = m_helper->Receive(frame, AnswerLimit());
    if (receipt != Receipt::Frame) {
        return HelperFailed(static_cast<int>(receipt), error);
    }
    StatusMessage answer;
    if (!DecodeStatus(frame, answer) || answer.call != static_cast<SaneCall>(call)) {
        return HelperFailed(static_cast<int>(Receipt::Garbled), error);
    }
    if (answer.status != SANE_STATUS_GOOD) {
        return Fail(answer.status, what.empty() ? answer.subject : what, error);
    }
    m_status = SANE_STATUS_GOOD;
    return true;
}

bool Scanner::Open(const std::string& deviceName, std::string& error) {
    Close();
    m_cancelled = false;
    m_helper = TakeHelper(m_status, error);
    if (m_helper == nullptr) {
        return false;
    }
    if (!m_helper->Send(EncodeOpen(deviceName))) {
        HelperFailed(static_cast<int>(Receipt::Ended), error);
        m_helper.reset();
        return false;
    }
    if (!AwaitStatus(static_cast<int>(SaneCall::Open), deviceName, error)) {
        // SANE refused the device: the helper, with none open, waits for the next one.
        if (m_helper->Running()) {
            KeepHelper(std::move(m_helper));
        }
        m_helper.reset();
        return false;
    }
    return true;
}

bool Scanner::Configure(const Settings& settings, std::string& error) {
    if (!IsOpen()) {
        return Fail(SANE_STATUS_INVAL, "设备没有打开", error);
    }
    if (!m_helper->Send(EncodeConfigure({settings.colour, settings.dotsPerInch, ExtraOptions()}))) {
        return HelperFailed(static_cast<int>(Receipt::Ended), error);
    }
    return AwaitStatus(static_cast<int>(SaneCall::ControlOption), "", error);
}

// The bytes of the frame just started, up to the status that ends them or the bytes wanted, each part read
// straight onto the end of raw.
bool Scanner::ReadFrame(sys::ByteBuffer& raw, std::size_t wanted, bool& ended, std::string& error) {
    while (!ended && raw.size() < wanted) {
        Frame frame;
        const Receipt receipt = m_helper->Receive(frame, AnswerLimit(), &raw);
        if (receipt != Receipt::Frame) {
            return HelperFailed(static_cast<int>(receipt), error);
        }
        if (frame.kind == Message::Bytes) {
            if (raw.size() > kMaxPageBytes) {
                // The helper would go on sending: it ends here.
                m_helper->End();
                return Fail(SANE_STATUS_NO_MEM, "读取扫描数据", error);
            }
            continue;
        }
        StatusMessage status;
        if (!DecodeStatus(frame, status) || status.call != SaneCall::Read) {
            return HelperFailed(static_cast<int>(Receipt::Garbled), error);
        }
        if (status.status != SANE_STATUS_EOF) {
            return Fail(status.status, "读取扫描数据", error);
        }
        ended = true;
    }
    return true;
}

bool Scanner::ScanPage(Page& page, std::string& error) {
    bool streaming = false;
    return BeginPage(page, streaming, error) && (!streaming || FinishPage(page, error));
}

void Scanner::EndPage() {
    m_page = Streamed{};
    m_scanning = false;
}

bool Scanner::BeginPage(Page& page, bool& streaming, std::string& error) {
    page = Page{};
    streaming = false;
    m_page = Streamed{};
    if (!IsOpen()) {
        return Fail(SANE_STATUS_INVAL, "设备没有打开", error);
    }
    m_scanning = true;
    struct Scanning {
        Scanner& scanner;
        bool streaming = false;
        ~Scanning() {
            if (!streaming) {
                scanner.EndPage();
            }
        }
    } scanning{*this};
    // The page's samples: one frame in colour or grey is the page as it came; frames of one colour each
    // are put together into it.
    sys::ByteBuffer pixels;
    int channels = 0;
    for (;;) {
        if (!m_helper->Send(EncodeFrame(Message::Start, {}))) {
            return HelperFailed(static_cast<int>(Receipt::Ended), error);
        }
        Frame frame;
        const Receipt receipt = m_helper->Receive(frame, AnswerLimit());
        if (receipt != Receipt::Frame) {
            return HelperFailed(static_cast<int>(receipt), error);
        }
        StatusMessage failed;
        if (DecodeStatus(frame, failed) && (failed.call == SaneCall::Start || failed.call == SaneCall::GetParameters)) {
            return Fail(failed.status, failed.call == SaneCall::Start ? "开始扫描" : "扫描参数", error);
        }
        ParametersMessage p;
        if (!DecodeParameters(frame, p)) {
            return HelperFailed(static_cast<int>(Receipt::Garbled), error);
        }
        const FrameShape shape{p.pixelsPerLine, p.bytesPerLine, p.format == SANE_FRAME_RGB ? 3 : 1, p.depth};
        if (!ShapeFits(shape)) {
            // The helper is sending the frame's bytes already: it ends here.
            m_helper->End();
            return Fail(SANE_STATUS_UNSUPPORTED, "扫描格式", error);
        }
        const auto lineBytes = static_cast<std::size_t>(p.bytesPerLine);
        sys::ByteBuffer raw;
        if (p.lines > 0 && static_cast<std::uint64_t>(p.lines) * lineBytes <= kMaxPageBytes) {
            raw.reserve(static_cast<std::size_t>(p.lines) * lineBytes);
        }
        const bool plain =
            p.depth == 8 && lineBytes == static_cast<std::size_t>(p.pixelsPerLine) * shape.samplesPerPixel;
        if (page.width == 0 && p.lastFrame && plain && raw.capacity() > 0 &&
            (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB)) {
            // Its lines are the samples as they come: they are handed on while the rest comes.
            m_page.raw = std::move(raw);
            m_page.lineBytes = lineBytes;
            m_page.width = p.pixelsPerLine;
            m_page.channels = shape.samplesPerPixel;
            page.width = p.pixelsPerLine;
            page.height = p.lines;
            page.channels = shape.samplesPerPixel;
            streaming = scanning.streaming = true;
            m_status = SANE_STATUS_GOOD;
            return true;
        }
        bool ended = false;
        if (!ReadFrame(raw, std::numeric_limits<std::size_t>::max(), ended, error)) {
            return false;
        }
        sys::ByteBuffer samples;
        int lines = 0;
        if (plain && raw.size() >= lineBytes) {
            // Eight-bit lines without padding are the samples as they came.
            lines = static_cast<int>(std::min<std::size_t>(raw.size() / lineBytes, std::numeric_limits<int>::max()));
            raw.resize(static_cast<std::size_t>(lines) * lineBytes);
            samples = std::move(raw);
        } else if (!FrameSamples(raw.data(), raw.size(), shape, samples, lines)) {
            return Fail(SANE_STATUS_IO_ERROR, "读取扫描数据", error);
        }
        raw = sys::ByteBuffer();
        const std::size_t count = static_cast<std::size_t>(p.pixelsPerLine) * static_cast<std::size_t>(lines);
        if (page.width == 0) {
            page.width = p.pixelsPerLine;
            page.height = lines;
        } else if (page.width != p.pixelsPerLine || page.height != lines) {
            return Fail(SANE_STATUS_IO_ERROR, "扫描帧大小不一致", error);
        }
        switch (p.format) {
        case SANE_FRAME_GRAY:
        case SANE_FRAME_RGB:
            pixels = std::move(samples);
            channels = p.format == SANE_FRAME_RGB ? 3 : 1;
            break;
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE: {
            if (channels != 3 || pixels.size() != count * 3) {
                // The first of the colours: a channel the device never sends stays black.
                pixels.assign(count * 3, 0);
                channels = 3;
            }
            const std::size_t channel = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
            for (std::size_t i = 0; i < count; ++i) {
                pixels[3 * i + channel] = samples[i];
            }
            break;
        }
        default:
            return Fail(SANE_STATUS_UNSUPPORTED, "扫描格式", error);
        }
        if (p.lastFrame) {
            break;
        }
    }
    page.channels = channels;
    page.pixels = std::move(pixels);
    m_status = SANE_STATUS_GOOD;
    return true;
}

const std::uint8_t* Scanner::PageLine(int y) {
    if (!m_scanning || m_page.lineBytes == 0 || m_page.failed || y < 0) {
        return nullptr;
    }
    const std::size_t end = (static_cast<std::size_t>(y) + 1) * m_page.lineBytes;
    if (m_page.raw.size() < end && !ReadFrame(m_page.raw, end, m_page.ended, m_page.error)) {
        m_page.failed = true;
        return nullptr;
    }
    return m_page.raw.size() >= end ? m_page.raw.data() + end - m_page.lineBytes : nullptr;
}

bool Scanner::FinishPage(Page& page, std::string& error) {
    page = Page{};
    struct Ending {
        Scanner& scanner;
        ~Ending() { scanner.EndPage(); }
    } ending{*this};
    if (!m_scanning || m_page.lineBytes == 0) {
        return Fail(SANE_STATUS_INVAL, "没有开始扫描", error);
    }
    if (m_page.failed) {
        error = m_page.error;
        return false;
    }
    if (!ReadFrame(m_page.raw, std::numeric_limits<std::size_t>::max(), m_page.ended, error)) {
        return false;
    }
    const std::size_t lines = std::min<std::size_t>(m_page.raw.size() / m_page.lineBytes,
                                                    static_cast<std::size_t>(std::numeric_limits<int>::max()));
    if (lines == 0) {
        return Fail(SANE_STATUS_IO_ERROR, "读取扫描数据", error);
    }
    m_page.raw.resize(lines * m_page.lineBytes);
    page.width = m_page.width;
    page.height = static_cast<int>(lines);
    page.channels = m_page.channels;
    page.pixels = std::move(m_page.raw);
    m_status = SANE_STATUS_GOOD;
    return true;
}

void Scanner::Cancel() {
    if (m_scanning) {
        m_cancelled = true;
        m_helper->Terminate();
        return;
    }
    if (!IsOpen()) {
        return;
    }
    // The status of the call that failed stays the last one. The helper cancels while this side goes on: its
    // answer is taken with the next one waited for (a click's scan ends with a cancel and a close, each of which
    // would otherwise wait for the helper to be given a processor on a busy machine).
    const int status = m_status;
    std::string error;
    if (m_helper->Send(EncodeFrame(Message::Cancel, {}))) {
        m_helper->OweAnswer(SaneCall::Cancel);
    } else {
        HelperFailed(static_cast<int>(Receipt::Ended), error);
    }
    m_status = status;
}

void Scanner::Close() {
    if (m_helper == nullptr) {
        return;
    }
    // The helper closes the device while this side goes on; whoever takes the helper next takes its answer first.
    if (m_helper->Running() && m_helper->Send(EncodeFrame(Message::CloseDevice, {}))) {
        m_helper->OweAnswer(SaneCall::Close);
        KeepHelper(std::move(m_helper));
    }
    m_helper.reset();
}

} // namespace scan
