#include "net/server/NextRequest.h"

#include "net/wire/Frame.h"
#include "net/wire/FrameParser.h"
#include "platform/sys/turns/ShortTurns.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace wire {
namespace {

// A worker thread's own wake for a wait called off, kept for the thread's life.
class CancelWake {
public:
    CancelWake() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~CancelWake() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CancelWake(const CancelWake&) = delete;
    CancelWake& operator=(const CancelWake&) = delete;

    int Fd() const { return m_fd; }
    // From the cancelling thread.
    void Wake() {
        m_woken.store(true);
        std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
    // Once no cancel can call Wake any more: ready for the next wait.
    void Reset() {
        if (m_woken.exchange(false)) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_fd, &value, sizeof value);
        }
    }

private:
    int m_fd = -1;
    std::atomic<bool> m_woken{false};
};

} // namespace

Lane LaneOf(int command) {
    return command == kRequestUpdate || command == kServiceVersion ? Lane::Light : Lane::Database;
}

std::optional<Message> WholeDatabaseRequest(std::span<const std::uint8_t> bytes) {
    FrameParser parser(kNextRequestRead);
    parser.Feed(bytes.data(), bytes.size());
    std::optional<FrameParser::Event> event = parser.Next();
    if (!event || event->kind != FrameParser::Event::Kind::Frame || parser.HasPartialFrame()) {
        return std::nullopt;
    }
    const std::optional<int> command = CommandOf(event->text);
    if (!command || !IsRequest(*command) || LaneOf(*command) != Lane::Database) {
        return std::nullopt;
    }
    Message request;
    if (DecodeMessage(event->text, std::move(event->binary), request) != DecodeResult::Ok) {
        return std::nullopt;
    }
    return request;
}

std::size_t WaitForNextRequest(RequestControl& control, net::DirectSender& sender, std::span<std::uint8_t> room,
                               int othersWait, std::chrono::milliseconds within) {
    thread_local CancelWake wake;
    if (wake.Fd() < 0 || !control.SetInterrupt([w = &wake] { w->Wake(); })) {
        return 0;
    }
    const std::array<int, 2> wakes{wake.Fd(), othersWait};
    std::size_t n = 0;
    {
        // The client's next request wakes the thread: on a busy machine it would wait for the task on its CPU to
        // use up its turn first, each request of a clerk's, and beside other clients' long statements still more.
        const sys::ShortTurnsWhile turns;
        n = sender.WaitAndReceive(room, wakes, within);
    }
    control.ClearInterrupt();
    wake.Reset();
    return n;
}

} // namespace wire
