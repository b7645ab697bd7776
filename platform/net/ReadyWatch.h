#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

// The connected sockets of one thread's event loop, watched through one epoll set that the loop sees as a
// single descriptor. The loop's own wait walks every descriptor it watches on each turn, so with hundreds of
// clients held (idle, silent, waiting for room) each request would pay for all of them; through the set a
// turn costs what the sockets ready in it need. Level-triggered, as the loop's own notifiers are.
namespace net {

class ReadyWatch : public std::enable_shared_from_this<ReadyWatch> {
public:
    // Told on the event loop which of the wanted conditions hold; it may stop watching any socket, its own too.
    using Handler = std::function<void(bool readable, bool writable)>;
    using Token = std::uint64_t;

    // The watch of the calling thread's event loop, made when the first socket asks and gone with the last.
    static std::shared_ptr<ReadyWatch> OfThisThread();

    ~ReadyWatch();
    ReadyWatch(const ReadyWatch&) = delete;
    ReadyWatch& operator=(const ReadyWatch&) = delete;

    // Starts watching the descriptor, for nothing until Want says.
    Token Add(int fd, Handler handler);
    // What the socket waits for now; a socket that waits for nothing is not in the set at all (a peer's
    // hang-up is reported whatever is asked, and would wake the loop again and again).
    void Want(Token token, bool read, bool write);
    void Remove(Token token);
    // The descriptor of the set and how many sockets it holds now (for the tests).
    int Fd() const { return m_epoll; }
    std::size_t Watched() const { return m_entries.size(); }

private:
    ReadyWatch();
    void OnReady();

    struct Entry {
        int fd = -1;
        bool read = false;
        bool write = false;
        bool inSet = false;
        Handler handler;
    };

    int m_epoll = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<Token, std::shared_ptr<Entry>> m_entries;
    Token m_next = 1;
};

} // namespace net
