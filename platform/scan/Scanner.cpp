#include "platform/scan/Scanner.h"

#include "platform/scan/DeferredCancellation.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace scan {

namespace {

// A page larger than this is refused rather than filling the memory (A3 at 1200 dpi in colour is less).
constexpr std::size_t kMaxPageBytes = 1024u * 1024u * 1024u;
constexpr std::size_t kReadChunk = 64 * 1024;

std::mutex g_mutex;
bool g_started = false;
SANE_Status g_startStatus = SANE_STATUS_GOOD;
bool g_listed = false;
std::vector<Device> g_devices;
std::string g_chosen;
std::vector<std::pair<std::string, std::string>> g_extraOptions;

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

SANE_Handle HandleOf(void* handle) {
    return static_cast<SANE_Handle>(handle);
}

// The descriptor of the option with the name, and its number; null when the device lacks it or it is
// inactive or read-only.
const SANE_Option_Descriptor* FindOption(SANE_Handle handle, const std::string& name, SANE_Int& number) {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) {
        return nullptr;
    }
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (option != nullptr && option->name != nullptr && name == option->name &&
            SANE_OPTION_IS_ACTIVE(option->cap) && SANE_OPTION_IS_SETTABLE(option->cap)) {
            number = i;
            return option;
        }
    }
    return nullptr;
}

// The value nearest to the wanted one that the option's constraint allows.
double NearestAllowed(const SANE_Option_Descriptor& option, double wanted) {
    const auto value = [&](SANE_Word word) {
        return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
    };
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range != nullptr) {
        const double low = value(option.constraint.range->min);
        const double high = value(option.constraint.range->max);
        return std::min(std::max(wanted, low), high);
    }
    if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list != nullptr) {
        const SANE_Word* list = option.constraint.word_list;
        double best = wanted;
        double distance = std::numeric_limits<double>::max();
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double candidate = value(list[i]);
            if (std::fabs(candidate - wanted) < distance) {
                distance = std::fabs(candidate - wanted);
                best = candidate;
            }
        }
        return best;
    }
    return wanted;
}

// The colour mode the device names: "Color" by SANE's convention, else a name that says colour.
std::string ColourModeOf(const SANE_Option_Descriptor& option, bool colour) {
    if (option.constraint_type != SANE_CONSTRAINT_STRING_LIST || option.constraint.string_list == nullptr) {
        return colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    }
    const char* wanted = colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    for (const SANE_String_Const* mode = option.constraint.string_list; *mode != nullptr; ++mode) {
        if (strcasecmp(*mode, wanted) == 0) {
            return *mode;
        }
    }
    const char* hint = colour ? "col" : "gr";
    for (const SANE_String_Const* mode = option.constraint.string_list; *mode != nullptr; ++mode) {
        if (strncasecmp(*mode, hint, std::strlen(hint)) == 0) {
            return *mode;
        }
    }
    return {};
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

bool FrameSamples(const std::vector<std::uint8_t>& raw, const FrameShape& shape, std::vector<std::uint8_t>& samples,
                  int& lines) {
    samples.clear();
    lines = 0;
    if (!ShapeFits(shape)) {
        return false;
    }
    const std::size_t perLine = static_cast<std::size_t>(shape.pixelsPerLine) * shape.samplesPerPixel;
    const auto lineBytes = static_cast<std::size_t>(shape.bytesPerLine);
    const std::size_t whole = raw.size() / lineBytes;
    if (whole == 0 || whole > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    lines = static_cast<int>(whole);
    samples.resize(perLine * whole);
    for (std::size_t y = 0; y < whole; ++y) {
        const std::uint8_t* row = raw.data() + y * lineBytes;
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

bool Initialise(std::string& error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_started) {
        // Before any backend starts a reader thread.
        static_cast<void>(CancellationStaysDeferred());
        SANE_Int version = 0;
        g_startStatus = sane_init(&version, nullptr);
        g_started = true;
    }
    if (g_startStatus != SANE_STATUS_GOOD) {
        error = "SANE：" + StatusText(g_startStatus);
        return false;
    }
    return true;
}

const std::vector<Device>& Devices(bool refresh) {
    std::string error;
    if (!Initialise(error)) {
        g_devices.clear();
        return g_devices;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_listed || refresh) {
        g_devices.clear();
        const SANE_Device** list = nullptr;
        if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr) {
            for (; *list != nullptr; ++list) {
                g_devices.push_back(
                    {Text((*list)->name), Text((*list)->vendor), Text((*list)->model), Text((*list)->type)});
            }
        }
        g_listed = true;
    }
    return g_devices;
}

std::string ChosenDevice() {
    const std::vector<Device>& devices = Devices(false);
    for (const Device& device : devices) {
        if (device.name == g_chosen) {
            return g_chosen;
        }
    }
    return devices.empty() ? std::string() : devices.front().name;
}

void ChooseDevice(const std::string& name) {
    g_chosen = name;
}

std::string StatusText(int status) {
    return Text(sane_strstatus(static_cast<SANE_Status>(status)));
}

void SetExtraOptions(std::vector<std::pair<std::string, std::string>> options) {
    g_extraOptions = std::move(options);
}

Scanner::~Scanner() {
    Close();
}

bool Scanner::Fail(int status, const std::string& what, std::string& error) {
    m_status = status;
    error = what + "：" + StatusText(status);
    return false;
}

bool Scanner::Open(const std::string& deviceName, std::string& error) {
    Close();
    if (!Initialise(error)) {
        return false;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(deviceName.c_str(), &handle);
    if (status != SANE_STATUS_GOOD) {
        return Fail(status, deviceName, error);
    }
    m_handle = handle;
    m_status = SANE_STATUS_GOOD;
    return true;
}

bool Scanner::SetOption(const std::string& name, const std::string& value, std::string& error) {
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(HandleOf(m_handle), name, number);
    if (option == nullptr) {
        return true;
    }
    SANE_Status status = SANE_STATUS_GOOD;
    SANE_Int info = 0;
    switch (option->type) {
    case SANE_TYPE_STRING: {
        std::vector<char> text(std::max<std::size_t>(static_cast<std::size_t>(option->size), value.size() + 1), '\0');
        std::memcpy(text.data(), value.data(), value.size());
        status = sane_control_option(HandleOf(m_handle), number, SANE_ACTION_SET_VALUE, text.data(), &info);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_BOOL: {
        SANE_Word word = value == "true" ? 1 : value == "false" ? 0 : static_cast<SANE_Word>(std::atoi(value.c_str()));
        status = sane_control_option(HandleOf(m_handle), number, SANE_ACTION_SET_VALUE, &word, &info);
        break;
    }
    case SANE_TYPE_FIXED: {
        SANE_Word word = SANE_FIX(std::atof(value.c_str()));
        status = sane_control_option(HandleOf(m_handle), number, SANE_ACTION_SET_VALUE, &word, &info);
        break;
    }
    default:
        return true;
    }
    if (status != SANE_STATUS_GOOD) {
        return Fail(status, name, error);
    }
    return true;
}

bool Scanner::Configure(const Settings& settings, std::string& error) {
    if (m_handle == nullptr) {
        return Fail(SANE_STATUS_INVAL, "设备没有打开", error);
    }
    SANE_Int number = 0;
    if (const SANE_Option_Descriptor* mode = FindOption(HandleOf(m_handle), SANE_NAME_SCAN_MODE, number)) {
        const std::string name = ColourModeOf(*mode, settings.colour);
        if (!name.empty() && !SetOption(SANE_NAME_SCAN_MODE, name, error)) {
            return false;
        }
    }
    if (const SANE_Option_Descriptor* resolution = FindOption(HandleOf(m_handle), SANE_NAME_SCAN_RESOLUTION, number)) {
        const double dpi = NearestAllowed(*resolution, settings.dotsPerInch);
        const std::string text = resolution->type == SANE_TYPE_FIXED
                                     ? std::to_string(dpi)
                                     : std::to_string(static_cast<int>(std::lround(dpi)));
        if (!SetOption(SANE_NAME_SCAN_RESOLUTION, text, error)) {
            return false;
        }
    }
    for (const auto& [name, value] : g_extraOptions) {
        if (!SetOption(name, value, error)) {
            return false;
        }
    }
    return true;
}

bool Scanner::ScanPage(Page& page, std::string& error) {
    page = Page{};
    if (m_handle == nullptr) {
        return Fail(SANE_STATUS_INVAL, "设备没有打开", error);
    }
    SANE_Handle handle = HandleOf(m_handle);
    std::vector<std::uint8_t> rgb;
    bool grey = false;
    for (;;) {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) {
            return Fail(status, "开始扫描", error);
        }
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status != SANE_STATUS_GOOD) {
            return Fail(status, "扫描参数", error);
        }
        const FrameShape shape{p.pixels_per_line, p.bytes_per_line, p.format == SANE_FRAME_RGB ? 3 : 1, p.depth};
        if (!ShapeFits(shape)) {
            return Fail(SANE_STATUS_UNSUPPORTED, "扫描格式", error);
        }
        std::vector<std::uint8_t> raw;
        if (p.lines > 0) {
            raw.reserve(static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line));
        }
        std::vector<SANE_Byte> chunk(kReadChunk);
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
            if (status == SANE_STATUS_EOF) {
                break;
            }
            if (status != SANE_STATUS_GOOD) {
                return Fail(status, "读取扫描数据", error);
            }
            if (raw.size() + static_cast<std::size_t>(length) > kMaxPageBytes) {
                return Fail(SANE_STATUS_NO_MEM, "读取扫描数据", error);
            }
            raw.insert(raw.end(), chunk.begin(), chunk.begin() + length);
        }
        std::vector<std::uint8_t> samples;
        int lines = 0;
        if (!FrameSamples(raw, shape, samples, lines)) {
            return Fail(SANE_STATUS_IO_ERROR, "读取扫描数据", error);
        }
        const std::size_t pixels = static_cast<std::size_t>(p.pixels_per_line) * static_cast<std::size_t>(lines);
        if (page.width == 0) {
            page.width = p.pixels_per_line;
            page.height = lines;
            rgb.assign(pixels * 3, 0);
        } else if (page.width != p.pixels_per_line || page.height != lines) {
            return Fail(SANE_STATUS_IO_ERROR, "扫描帧大小不一致", error);
        }
        switch (p.format) {
        case SANE_FRAME_GRAY:
            grey = true;
            for (std::size_t i = 0; i < pixels; ++i) {
                rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = samples[i];
            }
            break;
        case SANE_FRAME_RGB:
            rgb = std::move(samples);
            break;
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE: {
            const std::size_t channel = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
            for (std::size_t i = 0; i < pixels; ++i) {
                rgb[3 * i + channel] = samples[i];
            }
            break;
        }
        default:
            return Fail(SANE_STATUS_UNSUPPORTED, "扫描格式", error);
        }
        if (p.last_frame) {
            break;
        }
    }
    if (grey) {
        page.channels = 1;
        page.pixels.resize(rgb.size() / 3);
        for (std::size_t i = 0; i < page.pixels.size(); ++i) {
            page.pixels[i] = rgb[3 * i];
        }
    } else {
        page.channels = 3;
        page.pixels = std::move(rgb);
    }
    m_status = SANE_STATUS_GOOD;
    return true;
}

void Scanner::Cancel() {
    if (m_handle != nullptr) {
        sane_cancel(HandleOf(m_handle));
    }
}

void Scanner::Close() {
    if (m_handle != nullptr) {
        sane_cancel(HandleOf(m_handle));
        sane_close(HandleOf(m_handle));
        m_handle = nullptr;
    }
}

} // namespace scan
