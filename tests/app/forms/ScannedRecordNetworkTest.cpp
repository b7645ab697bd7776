// A stored scanned record in the form view through a real data service whose answers are slow: the picture
// makers ask for the pages' pictures on a connection of their own, so the clerk's wheel and close act while
// they wait and no long work holds the window; exporting the pages reads them there too, and the program's close
// waits for no answer they are still waiting for.
#include "FormViewTestSupport.h"

#include "app/admin/NetworkMode.h"
#include "app/work/LongWork.h"
#include "archive/store/StoredPictureReader.h"
#include "common/crypto/BuiltInSecrets.h"
#include "forms/export/PageImageExport.h"
#include "forms/model/PagePictures.h"
#include "net/channel/CDataChannel.h"
#include "platform/net/Socket.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"
#include "tests/net/WirePeer.h"
#include "tests/server/ServerProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

using namespace std::chrono_literals;
using formviewtest::FormViewTest;

constexpr int kPages = 20;
const std::string kWid = "SCAN20";

// Stands between the program and the service: what the program sends goes on at once, what the service
// answers is handed on only after the delay, as from a service on a slow line or under load.
class SlowAnswers {
public:
    SlowAnswers(int servicePort, std::chrono::milliseconds delay) : m_servicePort(servicePort), m_delay(delay) {
        net::ListenFailure failure{};
        m_listener = net::ListenTcp("127.0.0.1", 0, 8, failure);
        m_port = net::LocalPort(m_listener.Fd());
        m_accepting = std::thread([this] { Accept(); });
    }
    ~SlowAnswers() {
        m_stop = true;
        m_accepting.join();
        for (std::thread& pipe : m_pipes) {
            pipe.join();
        }
    }
    int Port() const { return m_port; }
    // Answers handed on so far (pieces of the service's bytes).
    std::atomic<int> handedOn{0};
    // While set, what the service answers is kept back for as long as the relay lives; counted in held.
    std::atomic<bool> hold{false};
    std::atomic<int> held{0};

private:
    void Accept() {
        while (!m_stop) {
            if (!net::WaitReadable(m_listener.Fd(), 20ms)) {
                continue;
            }
            net::Socket client = net::AcceptTcp(m_listener);
            if (client.IsValid()) {
                net::Socket service = net::ConnectTcp("127.0.0.1", m_servicePort, 5000ms);
                m_pipes.emplace_back(
                    [this, c = std::move(client), s = std::move(service)]() mutable { Pipe(c.Fd(), s.Fd()); });
            }
        }
    }

    void Pipe(int client, int service) {
        net::SetNonBlocking(client, false);
        net::SetNonBlocking(service, false);
        struct Piece {
            std::chrono::steady_clock::time_point due;
            std::vector<char> bytes;
        };
        std::deque<Piece> answers;
        std::vector<char> buffer(64 * 1024);
        while (!m_stop) {
            const auto now = std::chrono::steady_clock::now();
            while (!answers.empty() && answers.front().due <= now) {
                if (!nettest::WriteAll(client,
                                       wire::Bytes(answers.front().bytes.begin(), answers.front().bytes.end()))) {
                    return;
                }
                answers.pop_front();
                ++handedOn;
            }
            pollfd fds[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            int wait = 20;
            if (!answers.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answers.front().due - now);
                wait = static_cast<int>(std::clamp<long>(left.count(), 0, 20));
            }
            if (::poll(fds, 2, wait) <= 0) {
                continue;
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
                const long n = ::read(client, buffer.data(), buffer.size());
                if (n <= 0 || !nettest::WriteAll(service, wire::Bytes(buffer.begin(), buffer.begin() + n))) {
                    return;
                }
            }
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const long n = ::read(service, buffer.data(), buffer.size());
                if (n <= 0) {
                    return;
                }
                const bool kept = hold.load();
                held += kept ? 1 : 0;
                answers.push_back({std::chrono::steady_clock::now() + (kept ? std::chrono::hours(1) : m_delay),
                                   {buffer.begin(), buffer.begin() + n}});
            }
        }
    }

    int m_servicePort;
    std::chrono::milliseconds m_delay;
    net::Socket m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
    std::vector<std::thread> m_pipes;
};

struct Owner : ChannelOwner {
    ui::WorkRunner& Runner() override { return LongWork::Runner(); }
    void OnServerConnected() override { connected = true; }
    void OnServerConnectFailed() override {}
    void OnServerDisconnected() override {}
    bool connected = false;
};

// The program's channel to a real service that holds a 20-page scanned record, through slow answers.
class ScannedRecordNetwork : public FormViewTest {
protected:
    // As network mode sets the program up (admin::CreateSocketClient).
    void StartService(std::chrono::milliseconds delay) {
        m_service = std::make_unique<ServerProcess>(m_dir.File("service"));
        CAdoDatabase seed;
        ASSERT_TRUE(seed.Connect(kDbAccessOdbc, (m_service->Folder() / "data" / "TORVANData.db").string(), "", "Admin",
                                 crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << seed.m_strError;
        ASSERT_TRUE(formviewtest::StoreScannedRecord(
            seed, kWid, formviewtest::ColouredSheets(kPages, {QColor(200, 40, 40), QColor(40, 160, 40)})));
        seed.Close();
        ASSERT_TRUE(m_service->Start()) << m_service->Log();
        m_slow = std::make_unique<SlowAnswers>(m_service->Port(), delay);
        m_channel.SetReplyTimeouts(20000ms, 20000ms);
        m_channel.Connect(m_owner, "127.0.0.1", m_slow->Port());
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_owner.connected; }, 10000));
        m_app.m_pDataAccess = &m_channel;
        m_app.m_pStoredPictures = admin::ServicePictures(m_channel, 20000ms, CDataChannel::kDefaultMaxReply);
    }
    void TearDown() override {
        if (m_app.m_pStoredPictures) {
            m_app.m_pStoredPictures->Close();
        }
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        m_channel.Disconnect();
        m_slow.reset();
        m_service.reset();
        FormViewTest::TearDown();
    }

    std::unique_ptr<ServerProcess> m_service;
    std::unique_ptr<SlowAnswers> m_slow;
    Owner m_owner;
    CDataChannel m_channel;
};

// Every answer of the service a second late: page 1 is shown with the opening, and the wheel and the close act
// while the pages beside it are asked for.
TEST_F(ScannedRecordNetwork, PicturesAskedOfASlowServiceHoldNoWindow) {
    ASSERT_NO_FATAL_FAILURE(StartService(1000ms));
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = kWid;
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    ASSERT_EQ(m_view->PageCount(), kPages);
    EXPECT_GT(m_view->Pages()[0]->PictureBytesHeld(), 0u) << "page 1 came with the opening";
    ASSERT_TRUE(m_view->PicturesComing());
    // The clerk turns the wheel and closes the window while page 2's picture is asked for.
    const QPointF at(500, 400);
    QCoreApplication::postEvent(m_view, new QWheelEvent(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, -240),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    QMetaObject::invokeMethod(
        &m_host, [this] { m_host.close(); }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    bool heldByWork = false;
    while ((m_view->PicturesComing() || m_host.isVisible()) && clock.elapsed() < 20000) {
        heldByWork = heldByWork || LongWork::IsRunning();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(heldByWork) << "no long work held the clerk's input";
    EXPECT_GT(m_view->GetScrollPosition().y, 0) << "the wheel scrolled the pages";
    EXPECT_FALSE(m_host.isVisible()) << "the close closed the window";
    EXPECT_GT(m_view->Pages()[1]->PictureBytesHeld(), 0u) << "page 2's picture came from the service";
    EXPECT_TRUE(stalls.NoStall());
}

// Exporting pages of the record reads their pictures on the makers' connection, not through the window's channel.
TEST_F(ScannedRecordNetwork, ExportedPagesAreReadOnTheMakersConnection) {
    ASSERT_NO_FATAL_FAILURE(StartService(1000ms));
    longworktest::SlowDataAccess door(m_channel, 0ms, "select sj from ad03");
    std::atomic<int> channelPictureReads{0};
    door.answered = [&] { ++channelPictureReads; };
    m_app.m_pDataAccess = &door;
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = kWid;
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    const std::string file = m_dir.File("pages.jpg");
    apptest::StallCheck stalls;
    EXPECT_EQ(m_view->ExportPagesToImage(LongWork::Runner(), {}, file, {0, 1}), "");
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(channelPictureReads.load(), 0) << "a page's picture went through the window's channel";
    const QImage exported(QString::fromStdString(file));
    ASSERT_EQ(exported.height(), 2 * forms::kExportSheetHeight);
    // Page 1 is red, page 2 green, each in the middle of its sheet (neither damaged nor blank).
    const QColor first = exported.pixelColor(forms::kExportSheetWidth / 2, forms::kExportSheetHeight / 2);
    const QColor second =
        exported.pixelColor(forms::kExportSheetWidth / 2, forms::kExportSheetHeight + forms::kExportSheetHeight / 2);
    EXPECT_GT(first.red(), first.green() + 80) << first.name().toStdString();
    EXPECT_GT(second.green(), second.red() + 80) << second.name().toStdString();
}

// The program closes while a maker waits for an answer the service keeps back: the makers end and the reader
// closes at once, not when the reply time-out has passed.
TEST_F(ScannedRecordNetwork, ClosingWhileAPictureIsAwaitedWaitsForNoAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartService(0ms));
    m_slow->hold = true;
    // The maker's answer comes through the event loop, perhaps after the test.
    const auto came = std::make_shared<std::atomic<bool>>(false);
    forms::MakeStoredScreenPicture(m_app.m_pStoredPictures, kWid + "-held", 100, 140,
                                   [came](QImage, std::string) { *came = true; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_slow->held.load() > 0; }, 20000)) << "the read was not asked";
    QElapsedTimer clock;
    clock.start();
    // As the program ends: its event loop's end, then the network mode's.
    forms::EndPictureMakers();
    m_app.m_pStoredPictures->Close();
    EXPECT_LT(clock.elapsed(), 5000) << "the close waited for the held answer";
    EXPECT_FALSE(forms::PictureMakersAtWork());
    EXPECT_TRUE(QTest::qWaitFor([came] { return came->load(); }, 5000)) << "the maker handed over its failure";
}

} // namespace
