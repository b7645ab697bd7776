// A connected socket on the event loop: bytes handed to their reader, or received straight into the room
// the reader keeps for them.
#include "platform/net/AsyncSocket.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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

} // namespace
