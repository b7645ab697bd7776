// A connected socket on the event loop: bytes handed to their reader, or received straight into the room
// the reader keeps for them; the sockets of a thread watched through one set.
#include "platform/net/AsyncSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void EnsureCoreApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_platform_net";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// The two ends of a loopback connection: the accepted one and the dialled one.
std::pair<net::Socket, net::Socket> Connected() {
    net::ListenFailure failure{};
    net::Socket listener = net::ListenTcp("127.0.0.1", 0, 4, failure);
    net::Socket client = net::ConnectTcp("127.0.0.1", net::LocalPort(listener.Fd()), 2000ms);
    EXPECT_TRUE(net::WaitReadable(listener.Fd(), 2000ms));
    return {net::AcceptTcp(listener), std::move(client)};
}

TEST(AsyncSocket, BytesGoIntoTheRoomTheReaderKeepsAndTheRestToItsHandler) {
    EnsureCoreApp();
    auto [accepted, client] = Connected();
    ASSERT_TRUE(accepted.IsValid() && client.IsValid());
    net::AsyncSocket socket(std::move(accepted));

    // Room for the first 300,000 bytes, 1,000 at a time; whatever comes after goes to the read handler.
    constexpr std::size_t kRoom = 300000;
    std::vector<std::uint8_t> room(kRoom);
    std::size_t placed = 0;
    std::vector<std::uint8_t> handed;
    bool closed = false;
    socket.SetPlaceHandlers(
        [&] { return std::span<std::uint8_t>(room.data() + placed, std::min<std::size_t>(1000, kRoom - placed)); },
        [&](std::size_t size) { placed += size; });
    socket.SetReadHandler(
        [&](const std::uint8_t* bytes, std::size_t size) { handed.insert(handed.end(), bytes, bytes + size); });
    socket.SetClosedHandler([&] { closed = true; });

    std::vector<std::uint8_t> sent(kRoom + 5000);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::size_t written = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!closed && std::chrono::steady_clock::now() < until) {
        if (written < sent.size()) {
            const long n = net::WriteSome(client.Fd(), sent.data() + written, sent.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (written == sent.size()) {
                client.Close();
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(closed);
    ASSERT_EQ(placed, kRoom);
    EXPECT_EQ(std::memcmp(room.data(), sent.data(), kRoom), 0);
    EXPECT_EQ(handed, std::vector<std::uint8_t>(sent.begin() + kRoom, sent.end()));
}

// How many descriptors the thread waits on while it is blocked in poll or ppoll (its event loop's wait),
// read from the system's view of the thread; nothing when it is not seen waiting within ten seconds.
std::optional<unsigned long> PollDescriptorsOf(pid_t tid) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long number = -1;
        std::string fds;
        std::string count;
        file >> number >> fds >> count;
#ifdef SYS_poll
        const bool polling = number == SYS_ppoll || number == SYS_poll;
#else
        const bool polling = number == SYS_ppoll;
#endif
        if (polling) {
            return std::stoul(count, nullptr, 16);
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

TEST(AsyncSocket, TheEventLoopWaitsOnAFewDescriptorsHoweverManySocketsItWatches) {
    EnsureCoreApp();
    // Each connection held would otherwise be walked by every turn of the loop.
    constexpr int kSockets = 64;
    std::vector<net::Socket> peers;
    std::vector<std::unique_ptr<net::AsyncSocket>> sockets;
    for (int i = 0; i < kSockets; ++i) {
        auto [accepted, client] = Connected();
        ASSERT_TRUE(accepted.IsValid() && client.IsValid());
        sockets.push_back(std::make_unique<net::AsyncSocket>(std::move(accepted)));
        sockets.back()->SetReadHandler([](const std::uint8_t*, std::size_t) {});
        peers.push_back(std::move(client));
    }
    const pid_t loopThread = static_cast<pid_t>(::gettid());
    std::optional<unsigned long> waitedOn;
    std::thread looker([&] { waitedOn = PollDescriptorsOf(loopThread); });
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    std::thread ender([&] {
        looker.join();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    ender.join();
    ASSERT_TRUE(waitedOn.has_value());
    EXPECT_LT(*waitedOn, 16u);
}

TEST(AsyncSocket, APausedSocketWhosePeerWentIsToldClosedWhenItReadsAgain) {
    EnsureCoreApp();
    auto [accepted, client] = Connected();
    net::AsyncSocket socket(std::move(accepted));
    bool closed = false;
    socket.SetClosedHandler([&] { closed = true; });
    socket.PauseReading(true);
    client.Close();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(closed); // not read while paused
    socket.PauseReading(false);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!closed && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(closed);
}

TEST(AsyncSocket, AHandlerMayEndTheOtherSocketsReadyInTheSameTurn) {
    EnsureCoreApp();
    constexpr int kSockets = 8;
    std::vector<net::Socket> peers;
    std::vector<std::unique_ptr<net::AsyncSocket>> sockets(kSockets);
    int told = 0;
    for (int i = 0; i < kSockets; ++i) {
        auto [accepted, client] = Connected();
        ASSERT_TRUE(accepted.IsValid() && client.IsValid());
        sockets[static_cast<std::size_t>(i)] = std::make_unique<net::AsyncSocket>(std::move(accepted));
        // The first one told ends every socket, its own too.
        sockets[static_cast<std::size_t>(i)]->SetReadHandler([&](const std::uint8_t*, std::size_t) {
            ++told;
            sockets.clear();
        });
        peers.push_back(std::move(client));
    }
    const std::uint8_t byte = 1;
    for (net::Socket& peer : peers) {
        ASSERT_EQ(net::WriteSome(peer.Fd(), &byte, 1), 1);
    }
    std::this_thread::sleep_for(50ms); // every byte is in before the loop looks
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (told == 0 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(sockets.empty());
}

} // namespace

TEST(AsyncSocket, AnotherThreadWaitingOnThePausedSocketTakesWhatComesOrLeavesItToTheOwnerWhenWoken) {
    EnsureCoreApp();
    auto [accepted, client] = Connected();
    net::AsyncSocket socket(std::move(accepted));
    std::vector<std::uint8_t> handed;
    socket.SetReadHandler(
        [&](const std::uint8_t* bytes, std::size_t size) { handed.insert(handed.end(), bytes, bytes + size); });
    socket.PauseReading(true);
    const std::shared_ptr<net::DirectSender> sender = socket.Sender();
    std::array<std::uint8_t, 16> room{};
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    const std::array<int, 1> wakes{wake};

    // Bytes that come are taken by the waiting thread.
    std::size_t taken = 0;
    std::thread waiter([&] { taken = sender->WaitAndReceive(room, wakes, 10000ms); });
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(net::WriteSome(client.Fd(), "abc", 3), 3);
    waiter.join();
    EXPECT_EQ(std::string(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(taken)), "abc");

    // Woken while bytes wait: it takes none, and the owner reads them.
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    ASSERT_EQ(net::WriteSome(client.Fd(), "def", 3), 3);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sender->WaitAndReceive(room, wakes, 10000ms), 0u);
    socket.PauseReading(false);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (handed.size() < 3 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(std::string(handed.begin(), handed.end()), "def");

    // Closed by its owner: nothing is read from the number again.
    socket.Close();
    EXPECT_EQ(sender->WaitAndReceive(room, {}, 10000ms), 0u);
    ::close(wake);
}
