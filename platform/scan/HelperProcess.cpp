#include "platform/scan/HelperProcess.h"

#include "platform/sys/turns/ShortTurns.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scan {

namespace {

// The receive buffer takes the small frames whole and the heads of page frames.
constexpr std::size_t kReceiveBuffer = 64 * 1024;
constexpr int kSocketBuffer = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kLongestPoll{60000};

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

bool HelperProcess::Start(const std::string& program, std::string& error) {
    sys::ChildOptions options;
    options.channel = sys::ChildChannel::Socket;
    // Room for a good part of a page, so that the helper reads on while this side copies (the system may
    // grant less).
    options.socketBuffer = kSocketBuffer;
    if (!m_child.Start({program}, options)) {
        error = "无法启动扫描程序：" + program;
        return false;
    }
    m_buffer.assign(kReceiveBuffer, 0);
    m_start = m_end = 0;
    m_owed.clear();
    return true;
}

bool HelperProcess::Send(const std::vector<std::uint8_t>& frame) {
    std::size_t sent = 0;
    while (m_child.Channel() >= 0 && sent < frame.size()) {
        const ssize_t n = ::send(m_child.Channel(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return m_child.Channel() >= 0;
}

std::optional<HelperProcess::Receipt> HelperProcess::ReadSome(std::uint8_t* into, std::size_t room,
                                                              std::chrono::steady_clock::time_point deadline,
                                                              std::size_t& got) {
    got = 0;
    for (bool waited = false;; waited = true) {
        if (m_child.Channel() < 0) {
            return Receipt::Ended;
        }
        // What has come already is taken without a wait: while a page streams in, it mostly has.
        if (!waited) {
            const ssize_t n = ::recv(m_child.Channel(), into, room, MSG_DONTWAIT);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return std::nullopt;
            }
            if (n == 0) {
                return Receipt::Ended;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return Receipt::Ended;
            }
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return Receipt::Silent;
        }
        pollfd wait{m_child.Channel(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min(left, kLongestPoll).count()));
        if (ready < 0 && errno != EINTR) {
            return Receipt::Ended;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_child.Channel(), into, room);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Receipt::Ended;
        }
        got = static_cast<std::size_t>(n);
        return std::nullopt;
    }
}

HelperProcess::Receipt HelperProcess::Receive(Frame& frame, std::chrono::milliseconds limit,
                                              sys::ByteBuffer* pageBytes) {
    // Woken by the helper's every frame while a page comes, this thread runs at once on a busy machine, as the helper
    // does: with the system's own turns it waited for a CPU at each frame of each page.
    const sys::ShortTurnsWhile turns;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_owed.empty()) {
        const Receipt receipt = ReceiveOne(frame, deadline, nullptr);
        if (receipt != Receipt::Frame) {
            return receipt;
        }
        StatusMessage owed;
        if (!DecodeStatus(frame, owed) || owed.call != m_owed.front()) {
            return Receipt::Garbled;
        }
        m_owed.pop_front();
    }
    return ReceiveOne(frame, deadline, pageBytes);
}

HelperProcess::Receipt HelperProcess::ReceiveOne(Frame& frame, std::chrono::steady_clock::time_point deadline,
                                                 sys::ByteBuffer* pageBytes) {
    if (m_buffer.empty()) {
        m_buffer.assign(kReceiveBuffer, 0);
    }
    for (;;) {
        const std::size_t held = m_end - m_start;
        const std::uint8_t* at = m_buffer.data() + m_start;
        std::size_t wanted = kFrameHeaderBytes;
        if (held > 0 && !IsMessageKind(at[0])) {
            return Receipt::Garbled;
        }
        if (held >= kFrameHeaderBytes) {
            const auto kind = static_cast<Message>(at[0]);
            const std::size_t length = Le32(at + 1);
            if (length > kMaxFrameBody) {
                return Receipt::Garbled;
            }
            if (kind == Message::Bytes && pageBytes != nullptr) {
                // The body goes where the page is kept: what the buffer holds of it, then the rest
                // read from the socket straight into place.
                const std::size_t old = pageBytes->size();
                pageBytes->resize(old + length);
                std::uint8_t* body = pageBytes->data() + old;
                const std::size_t taken = std::min(held - kFrameHeaderBytes, length);
                std::memcpy(body, at + kFrameHeaderBytes, taken);
                m_start += kFrameHeaderBytes + taken;
                for (std::size_t filled = taken; filled < length;) {
                    std::size_t got = 0;
                    if (const std::optional<Receipt> stop = ReadSome(body + filled, length - filled, deadline, got)) {
                        pageBytes->resize(old);
                        return *stop == Receipt::Ended ? Receipt::Garbled : *stop;
                    }
                    filled += got;
                }
                frame.kind = kind;
                frame.body.clear();
                return Receipt::Frame;
            }
            if (held >= kFrameHeaderBytes + length) {
                frame.kind = kind;
                frame.body.assign(at + kFrameHeaderBytes, at + kFrameHeaderBytes + length);
                m_start += kFrameHeaderBytes + length;
                return Receipt::Frame;
            }
            wanted = kFrameHeaderBytes + length;
        }
        // Room for the whole frame after what is held: the bytes held move to the front, and the buffer
        // grows only for a frame larger than it.
        if (m_start > 0 && (m_start == m_end || m_start + wanted > m_buffer.size())) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, held);
            m_start = 0;
            m_end = held;
        }
        if (wanted > m_buffer.size()) {
            m_buffer.resize(wanted);
        }
        std::size_t got = 0;
        if (const std::optional<Receipt> stop =
                ReadSome(m_buffer.data() + m_end, m_buffer.size() - m_end, deadline, got)) {
            return *stop == Receipt::Ended && m_end > m_start ? Receipt::Garbled : *stop;
        }
        m_end += got;
    }
}

void HelperProcess::Terminate() {
    m_child.Signal(SIGTERM);
}

} // namespace scan
