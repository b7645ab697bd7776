// The FTP client against scripted loopback servers: the replies and the misbehaviour a real server
// rarely shows on demand.
#include "common/net/CFtpClient.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/net/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace std::chrono_literals;

void SendByteByByte(int fd, const std::string& bytes) {
    for (char c : bytes) {
        LoopbackServer::Send(fd, std::string(1, c));
        std::this_thread::sleep_for(1ms);
    }
}

// Answers each expected command in turn, recording what came; stops at the first surprise.
struct Script {
    std::vector<std::pair<std::string, std::string>> steps; // command line expected, reply sent
};

void RunScript(int fd, const Script& script, CommandLog& log) {
    for (const auto& [expected, reply] : script.steps) {
        const std::string line = LoopbackServer::ReadLine(fd);
        log.Add(line);
        if (line != expected) {
            return;
        }
        LoopbackServer::Send(fd, reply);
    }
    // Keep whatever else comes, until the client closes.
    for (std::string line = LoopbackServer::ReadLine(fd, 500); !line.empty();
         line = LoopbackServer::ReadLine(fd, 500)) {
        log.Add(line);
    }
}

std::string LocalFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("velm_ftp_" + std::to_string(::getpid()) + "_" + name)).string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FtpClientScripted, MultiLineGreetingAndRepliesThatArriveByteByByte) {
    CommandLog log;
    LoopbackServer server([&](int fd) {
        SendByteByByte(fd, "220-Welcome\r\n220-to the test server\r\n220 ready\r\n");
        const std::string user = LoopbackServer::ReadLine(fd);
        log.Add(user);
        SendByteByByte(fd, "331 Password required\r\n");
        log.Add(LoopbackServer::ReadLine(fd));
        SendByteByByte(fd, "230 Logged in\r\n");
        log.Add(LoopbackServer::ReadLine(fd));
        SendByteByByte(fd, "200 Type set to I\r\n");
        LoopbackServer::ReadLine(fd, 500);
    });
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(client.Login("velm", "secret"));
    client.Disconnect();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"USER velm", "PASS secret", "TYPE I"}));
}

TEST(FtpClientScripted, AUserAcceptedWithoutPasswordIsLoggedIn) {
    CommandLog log;
    LoopbackServer server([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        RunScript(fd, {{{"USER guest", "230 Logged in without password\r\n"}, {"TYPE I", "200 ok\r\n"}}}, log);
    });
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_TRUE(client.Login("guest", "unused"));
    client.Disconnect();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"USER guest", "TYPE I"}));
}

// A download whose server answers RETR with 150 and sends its closing reply in the same segment as
// the 150, after the data; the closing code decides. The passive reply names an address nobody
// answers at: the data connection goes to the control connection's host all the same.
class ScriptedDownload : public testing::TestWithParam<std::pair<std::string, bool>> {};

TEST_P(ScriptedDownload, TheClosingReplyDecides) {
    const std::string body = "0123456789";
    std::atomic<bool> sent{false};
    LoopbackServer data([&](int fd) {
        LoopbackServer::Send(fd, body);
        sent = true;
    });
    CommandLog log;
    LoopbackServer control([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        for (const auto& [expected, reply] : std::vector<std::pair<std::string, std::string>>{
                 {"SIZE /f.bin", "213 10\r\n"}, {"PASV", PassiveReply(data.Port(), "10,255,255,1")}}) {
            const std::string line = LoopbackServer::ReadLine(fd);
            log.Add(line);
            if (line != expected) {
                return;
            }
            LoopbackServer::Send(fd, reply);
        }
        log.Add(LoopbackServer::ReadLine(fd));
        for (int i = 0; i < 300 && !sent; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        LoopbackServer::Send(fd, "150 Opening BINARY connection\r\n" + GetParam().first);
        LoopbackServer::ReadLine(fd, 500);
    });
    const std::string local = LocalFile("scripted.bin");
    std::filesystem::remove(local);
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", control.Port()));
    EXPECT_EQ(client.Download("/f.bin", local, true), GetParam().second);
    // A download the server calls failed keeps what came in its part, for the next one to resume.
    EXPECT_EQ(ReadAll(GetParam().second ? local : local + ".part"), body);
    EXPECT_EQ(std::filesystem::exists(local), GetParam().second);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SIZE /f.bin", "PASV", "RETR /f.bin"}));
    std::filesystem::remove(local);
    std::filesystem::remove(local + ".part");
}

INSTANTIATE_TEST_SUITE_P(ClosingReplies, ScriptedDownload,
                         testing::Values(std::make_pair(std::string("226 Transfer complete\r\n"), true),
                                         std::make_pair(std::string("426 Transfer aborted\r\n"), false)));

TEST(FtpClientScripted, SizesAndRestartPositionsBeyondFourGibibytes) {
    constexpr std::int64_t kHuge = 5'000'000'000;
    std::atomic<bool> sent{false};
    LoopbackServer data([&](int fd) {
        LoopbackServer::Send(fd, "0123456789");
        sent = true;
    });
    CommandLog log;
    LoopbackServer control([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        for (const auto& [expected, reply] :
             std::vector<std::pair<std::string, std::string>>{{"SIZE huge.bin", "213 5000000010\r\n"},
                                                              {"PASV", PassiveReply(data.Port())},
                                                              {"REST 5000000000", "350 Restarting\r\n"},
                                                              {"RETR huge.bin", "150 Opening\r\n"}}) {
            const std::string line = LoopbackServer::ReadLine(fd);
            log.Add(line);
            if (line != expected) {
                return;
            }
            LoopbackServer::Send(fd, reply);
        }
        for (int i = 0; i < 300 && !sent; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        LoopbackServer::Send(fd, "226 Transfer complete\r\n");
        LoopbackServer::ReadLine(fd, 500);
    });
    // A sparse local file that already holds the first five billion bytes.
    const std::string local = LocalFile("huge.bin");
    std::filesystem::remove(local);
    std::filesystem::resize_file((std::ofstream(local).close(), local), kHuge);
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", control.Port()));
    EXPECT_TRUE(client.Download("huge.bin", local, false));
    EXPECT_EQ(std::filesystem::file_size(local), static_cast<std::uintmax_t>(kHuge + 10));
    std::ifstream in(local, std::ios::binary);
    in.seekg(kHuge);
    std::string tail(10, '\0');
    in.read(tail.data(), 10);
    EXPECT_EQ(tail, "0123456789");
    EXPECT_EQ(log.Lines().size(), 4u);
    std::filesystem::remove(local);
}

TEST(FtpClientScripted, AnUploadBrokenOffIsRemovedFromTheServerAndFails) {
    const std::string local = LocalFile("broken.bin");
    const std::string name = CFtpClient::FileNameOf(local);
    std::atomic<bool> broken{false};
    LoopbackServer data([&](int fd) {
        // The server's end of the data connection breaks once the first bytes have come.
        LoopbackServer::WaitReadable(fd, 10000);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        broken = true;
    });
    CommandLog log;
    LoopbackServer control([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        for (const auto& [expected, reply] : std::vector<std::pair<std::string, std::string>>{
                 {"PASV", PassiveReply(data.Port())}, {"STOR " + name, "150 Opening\r\n"}}) {
            const std::string line = LoopbackServer::ReadLine(fd);
            log.Add(line);
            if (line != expected) {
                return;
            }
            LoopbackServer::Send(fd, reply);
        }
        for (int i = 0; i < 1000 && !broken; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        LoopbackServer::Send(fd, "426 Connection closed; transfer aborted\r\n");
        RunScript(fd, {{{"DELE " + name, "250 Deleted\r\n"}}}, log);
    });
    std::ofstream(local, std::ios::binary) << std::string(8 << 20, 'x');
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", control.Port()));
    EXPECT_FALSE(client.Upload(local));
    client.Disconnect();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"PASV", "STOR " + name, "DELE " + name}));
    std::filesystem::remove(local);
}

TEST(FtpClientScripted, ARemoteFileOfSizeZeroFailsBeforeAnyTransfer) {
    CommandLog log;
    LoopbackServer server([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        RunScript(fd, {{{"SIZE empty.jpg", "213 0\r\n"}}}, log);
    });
    const std::string local = LocalFile("empty.jpg");
    std::filesystem::remove(local);
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_FALSE(client.Download("empty.jpg", local, false));
    client.Disconnect();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"SIZE empty.jpg"});
    EXPECT_FALSE(std::filesystem::exists(local));
}

TEST(FtpClientScripted, ASilentServerFailsWithoutHanging) {
    LoopbackServer server([&](int) {
        for (int i = 0; i < 300 && !server.Stopping(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    });
    CFtpClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    EXPECT_FALSE(client.IsConnected());
}

TEST(FtpClientScripted, AGreetingThatIsNoReplyFails) {
    LoopbackServer server([](int fd) { LoopbackServer::Send(fd, "hello there\r\n"); });
    CFtpClient client;
    EXPECT_FALSE(client.Connect("127.0.0.1", server.Port()));
}

TEST(FtpClientScripted, ANameWithALineBreakOrNulSendsNothing) {
    CommandLog log;
    LoopbackServer server([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        RunScript(fd, {}, log);
    });
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    EXPECT_FALSE(client.DeleteRemoteFile("a.jpg\r\nDELE b.jpg"));
    EXPECT_FALSE(client.MakeDir("new\nRMD old"));
    EXPECT_FALSE(client.ChangeDir(std::string("x\0y", 3)));
    EXPECT_FALSE(client.Rename("good.jpg", "bad\r.jpg"));
    EXPECT_FALSE(client.Login("user\r\nDELE x", "p"));
    EXPECT_FALSE(client.DeleteRemoteFile("\xF0\x9F\x98\x80.jpg")); // GBK cannot carry it
    client.Disconnect();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(FtpClientScripted, ACallFromAnEventWhileTheClientWaitsIsRefused) {
    EnsureQtApp();
    CommandLog log;
    LoopbackServer server([&](int fd) {
        LoopbackServer::Send(fd, "220 ready\r\n");
        const std::string line = LoopbackServer::ReadLine(fd);
        log.Add(line);
        std::this_thread::sleep_for(400ms); // the client waits for this reply
        LoopbackServer::Send(fd, "257 \"/\" is current\r\n");
        RunScript(fd, {}, log);
    });
    CFtpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    int nestedCalls = 0;
    bool nestedResult = true;
    QTimer::singleShot(100, [&] {
        ++nestedCalls;
        nestedResult = client.DeleteRemoteFile("x.jpg");
    });
    std::string folder;
    EXPECT_TRUE(client.GetCurrentDir(folder));
    EXPECT_EQ(folder, "/");
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_FALSE(nestedResult);
    client.Disconnect();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"PWD"});
}

} // namespace
