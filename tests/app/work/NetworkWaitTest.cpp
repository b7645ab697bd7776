// A request of network mode that the service answers late shows the runner's wait window and keeps the
// window thread handling its events.
#include "app/dialogs/CDlgWait.h"
#include "app/work/LongWork.h"
#include "net/channel/CDataChannel.h"
#include "net/channel/ServiceLink.h"
#include "platform/net/Socket.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"
#include "tests/net/WirePeer.h"

#include <QFontDatabase>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr auto kAnswerDelay = 1500ms;

struct Owner : ChannelOwner {
    ui::WorkRunner& Runner() override { return LongWork::Runner(); }
    void OnServerConnected() override { connected = true; }
    void OnServerConnectFailed() override {}
    void OnServerDisconnected() override {}
    bool connected = false;
};

// A service that answers each request "1" after the delay.
class LateService {
public:
    LateService() {
        net::ListenFailure failure{};
        m_listener = net::ListenTcp("127.0.0.1", 0, 4, failure);
        m_port = net::LocalPort(m_listener.Fd());
        m_thread = std::thread([this] {
            for (int tries = 0; tries < 200 && !m_stop && !net::WaitReadable(m_listener.Fd(), 50ms); ++tries) {
            }
            net::Socket client = net::AcceptTcp(m_listener);
            if (!client.IsValid()) {
                return;
            }
            net::SetNonBlocking(client.Fd(), false);
            wire::FrameParser parser(1u << 20);
            while (!m_stop) {
                std::optional<wire::FrameParser::Event> request = nettest::Receive(client.Fd(), parser, 200ms);
                if (!request) {
                    if (nettest::PeerCloses(client.Fd(), 1ms)) {
                        return;
                    }
                    continue;
                }
                ++requests;
                std::this_thread::sleep_for(kAnswerDelay);
                nettest::SendText(client.Fd(), std::to_string(wire::CommandOf(request->text).value_or(0) + 1) + "|1");
            }
        });
    }
    ~LateService() {
        m_stop = true;
        m_thread.join();
    }
    int Port() const { return m_port; }
    std::atomic<int> requests{0};

private:
    net::Socket m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

CDlgWait* ShownWaitWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* wait = dynamic_cast<CDlgWait*>(window); wait != nullptr && wait->isVisible()) {
            return wait;
        }
    }
    return nullptr;
}

TEST(NetworkWait, ALateReplyShowsTheWaitWindowAndTheWindowThreadKeepsHandlingEvents) {
    EnsureApp();
    LateService service;
    Owner owner;
    CDataChannel channel;
    channel.SetReplyTimeouts(20000ms, 20000ms);
    channel.Connect(owner, "127.0.0.1", service.Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.connected; }, 10000));

    // The program's warm-up reads the fonts at its start; here they are read before the wait, not by its first paint.
    static_cast<void>(QFontDatabase::families());
    longworktest::BusyBarWatch paints;
    std::string shownText;
    std::chrono::milliseconds shownAfter{-1};
    bool nestedRefused = false;
    std::string nestedError;
    const auto start = std::chrono::steady_clock::now();
    // What the clerk sees while the reply is out: looked at every few milliseconds from the event loop.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (CDlgWait* wait = ShownWaitWindow(); wait != nullptr && shownAfter.count() < 0) {
            shownAfter =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            shownText = wait->m_strMessage;
            // A timer's request meanwhile would take this one's reply: it is refused.
            nestedRefused = !channel.Execute("update ad01 set xh=2");
            nestedError = channel.m_strError;
        }
    });
    look.start(5);

    apptest::StallCheck stalls;
    const std::size_t socketCalls = channel::ServiceLink::SocketCallsOnThisThread();
    const bool answered = channel.Execute("update ad01 set xh=1");
    // The count the roads that leave the window thread free of the service read: this request was the window's.
    EXPECT_GT(channel::ServiceLink::SocketCallsOnThisThread(), socketCalls);
    EXPECT_TRUE(stalls.NoStall());
    const std::string error = channel.m_strError;
    look.stop();

    EXPECT_TRUE(answered) << error;
    EXPECT_EQ(service.requests.load(), 1);
    EXPECT_GE(shownAfter.count(), CDataChannel::kWaitWindowDelay.count());
    EXPECT_EQ(shownText, "正在等待服务器响应...");
    EXPECT_TRUE(nestedRefused);
    EXPECT_EQ(nestedError, "上一个请求尚未得到服务器响应");
    EXPECT_GE(paints.paints, 5) << "the wait window's bar kept moving";
    EXPECT_EQ(ShownWaitWindow(), nullptr) << "the window is gone with the reply";
    channel.Disconnect();
}

} // namespace
