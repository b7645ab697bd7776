// velm-scan: SANE in a process of its own. VELM starts it, sends commands on its standard input and reads
// the answers on its standard output (platform/scan/protocol/ScanProtocol.h), and ends it when a backend hangs. It
// serves one open device at a time, the program keeps it for the next one, and it ends at the quit command
// or at the end of its input (when the program ends).
#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/scan/helper/DeviceOptions.h"
#include "platform/sys/turns/ShortTurns.h"

#include <sane/sane.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A frame's bytes are read into one buffer and sent once a good part of a page has gathered: a page crosses
// in a few frames rather than one per read of the backend (which gives 32 or 64 KiB at a time), and the
// program takes its first lines while the device is still sending the rest.
constexpr std::size_t kPageFrameBytes = scan::kMaxFrameBody;
constexpr std::size_t kSendAfter = 256 * 1024;
constexpr std::chrono::seconds kLongestSilence{1};

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

class Channel {
public:
    // The protocol moves off the standard descriptors: a backend that prints to its standard output then
    // writes to the error output instead of into the frames.
    Channel() {
        m_in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        m_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing >= 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
        }
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }

    bool Usable() const { return m_in >= 0 && m_out >= 0; }

    bool Send(const std::vector<std::uint8_t>& frame) {
        std::size_t sent = 0;
        while (sent < frame.size()) {
            const ssize_t n = ::write(m_out, frame.data() + sent, frame.size() - sent);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The parts in order, each written from where it lies, in as few writes as the socket takes.
    bool SendParts(iovec* parts, int count) {
        int first = 0;
        while (first < count) {
            const ssize_t n = ::writev(m_out, parts + first, count - first);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            for (auto done = static_cast<std::size_t>(n); first < count;) {
                const std::size_t step = std::min(done, parts[first].iov_len);
                parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + step;
                parts[first].iov_len -= step;
                done -= step;
                if (parts[first].iov_len > 0) {
                    break;
                }
                ++first;
            }
        }
        return true;
    }

    bool SendStatus(scan::SaneCall call, SANE_Status status, const std::string& subject = {}) {
        return Send(scan::EncodeStatus({call, static_cast<int>(status), subject}));
    }

    // The next command; false at the end of the input or on bytes that are no frame.
    bool Receive(scan::Frame& frame) {
        for (;;) {
            switch (m_reader.Next(frame)) {
            case scan::FrameReader::Result::Frame:
                return true;
            case scan::FrameReader::Result::Bad:
                return false;
            case scan::FrameReader::Result::NeedMore:
                break;
            }
            // The wait is for input alone: the socket is also the way out, and a read would be woken each
            // time the program takes a part of a page that went out, to find nothing.
            pollfd input{m_in, POLLIN, 0};
            if (::poll(&input, 1, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            std::uint8_t chunk[4096];
            const ssize_t n = ::read(m_in, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            m_reader.Feed(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int m_in = -1;
    int m_out = -1;
    scan::FrameReader m_reader;
};

bool ListDevices(Channel& channel) {
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        return channel.SendStatus(scan::SaneCall::GetDevices, status);
    }
    std::vector<scan::Device> devices;
    for (; list != nullptr && *list != nullptr; ++list) {
        devices.push_back({Text((*list)->name), Text((*list)->vendor), Text((*list)->model), Text((*list)->type)});
    }
    return channel.Send(scan::EncodeDevices(devices));
}

// What is ready to go to the program of one frame: its parameters until they went, the bytes read since the
// last send, and the status that ends the frame once it came. Each send writes them in one go, so that the
// program is woken once for them rather than for each.
struct Outgoing {
    std::vector<std::uint8_t> parameters;
    std::vector<std::uint8_t> status;
};

bool Flush(Channel& channel, Outgoing& out, const SANE_Byte* bytes, std::size_t length) {
    std::uint8_t head[scan::kFrameHeaderBytes] = {static_cast<std::uint8_t>(scan::Message::Bytes)};
    for (int i = 0; i < 4; ++i) {
        head[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    iovec parts[4];
    int count = 0;
    const auto add = [&](const void* at, std::size_t size) {
        if (size > 0) {
            parts[count++] = {const_cast<void*>(at), size};
        }
    };
    add(out.parameters.data(), out.parameters.size());
    if (length > 0) {
        add(head, sizeof head);
        add(bytes, length);
    }
    add(out.status.data(), out.status.size());
    out.parameters.clear();
    out.status.clear();
    return channel.SendParts(parts, count);
}

// One frame: its parameters, its bytes as they are read, and the status that ends them, read into the
// helper's one page buffer.
bool StartFrame(Channel& channel, SANE_Handle handle, SANE_Byte* chunk) {
    if (handle == nullptr) {
        return channel.SendStatus(scan::SaneCall::Start, SANE_STATUS_INVAL);
    }
    SANE_Status status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) {
        return channel.SendStatus(scan::SaneCall::Start, status);
    }
    SANE_Parameters p{};
    status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD) {
        return channel.SendStatus(scan::SaneCall::GetParameters, status);
    }
    Outgoing out;
    out.parameters =
        scan::EncodeParameters({p.format, p.last_frame ? 1 : 0, p.bytes_per_line, p.pixels_per_line, p.lines, p.depth});
    std::size_t filled = 0;
    auto sent = std::chrono::steady_clock::now();
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, chunk + filled, static_cast<SANE_Int>(kPageFrameBytes - filled), &length);
        if (status == SANE_STATUS_GOOD) {
            filled += static_cast<std::size_t>(std::max<SANE_Int>(length, 0));
            // A slow device still says something now and then: the program waits only so long for it.
            if (filled < kSendAfter && std::chrono::steady_clock::now() - sent < kLongestSilence) {
                continue;
            }
        } else {
            out.status = scan::EncodeStatus({scan::SaneCall::Read, static_cast<int>(status), {}});
        }
        if (!Flush(channel, out, chunk, filled)) {
            return false;
        }
        filled = 0;
        sent = std::chrono::steady_clock::now();
        if (status != SANE_STATUS_GOOD) {
            return true;
        }
    }
}

} // namespace

int main() {
    // VELM reading no more is the end of the run, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Before SANE starts, so that its backends' readers have them too. Without them the scan goes on, only
    // slower on a busy machine.
    (void)sys::AskForShortTurns();
    Channel channel;
    if (!channel.Usable()) {
        return 2;
    }
    SANE_Int version = 0;
    const SANE_Status started = sane_init(&version, nullptr);
    if (!channel.SendStatus(scan::SaneCall::Init, started) || started != SANE_STATUS_GOOD) {
        return 1;
    }
    // The one buffer a frame's bytes are read into, for the helper's whole run: its memory is taken once and
    // never filled before the device writes it.
    const std::unique_ptr<SANE_Byte[]> pageBytes(new SANE_Byte[kPageFrameBytes]);
    SANE_Handle handle = nullptr;
    scan::Frame command;
    bool talking = true;
    while (talking && channel.Receive(command)) {
        switch (command.kind) {
        case scan::Message::List:
            talking = ListDevices(channel);
            break;
        case scan::Message::Open: {
            std::string name;
            if (!scan::DecodeOpen(command, name) || handle != nullptr) {
                talking = channel.SendStatus(scan::SaneCall::Open, SANE_STATUS_INVAL, name);
                break;
            }
            const SANE_Status status = sane_open(name.c_str(), &handle);
            if (status != SANE_STATUS_GOOD) {
                handle = nullptr;
            }
            talking = channel.SendStatus(scan::SaneCall::Open, status, name);
            break;
        }
        case scan::Message::Configure: {
            scan::ConfigureMessage settings;
            std::string failed;
            SANE_Status status = SANE_STATUS_INVAL;
            if (handle != nullptr && scan::DecodeConfigure(command, settings)) {
                status = scanhelper::ConfigureDevice(handle, settings, failed);
            }
            talking = channel.SendStatus(scan::SaneCall::ControlOption, status, failed);
            break;
        }
        case scan::Message::Start:
            talking = StartFrame(channel, handle, pageBytes.get());
            break;
        case scan::Message::Cancel:
            if (handle != nullptr) {
                sane_cancel(handle);
            }
            talking = channel.SendStatus(scan::SaneCall::Cancel, SANE_STATUS_GOOD);
            break;
        case scan::Message::CloseDevice:
            if (handle != nullptr) {
                sane_cancel(handle);
                sane_close(handle);
                handle = nullptr;
            }
            talking = channel.SendStatus(scan::SaneCall::Close, SANE_STATUS_GOOD);
            break;
        case scan::Message::Quit:
        default:
            talking = false;
            break;
        }
    }
    if (handle != nullptr) {
        sane_cancel(handle);
        sane_close(handle);
    }
    sane_exit();
    return 0;
}
