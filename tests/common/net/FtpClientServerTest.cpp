// The FTP client against a real FTP server on loopback.
#include "common/net/CFtpClient.h"
#include "platform/ui/Messages.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/net/FtpServerProcess.h"

#include <QWidget>

#include <fstream>
#include <iterator>
#include <random>

namespace {

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FtpClientServer : public FtpServerTest {
protected:
    bool ConnectAndLogIn(CFtpClient& client) {
        return client.Connect("127.0.0.1", Port()) && client.Login("velm", "secret");
    }
};

TEST_F(FtpClientServer, LogsInAndWorksWithFoldersAndFiles) {
    CFtpClient refused;
    ASSERT_TRUE(refused.Connect("127.0.0.1", Port()));
    EXPECT_FALSE(refused.Login("velm", "wrong"));
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    std::string folder;
    ASSERT_TRUE(client.GetCurrentDir(folder));
    EXPECT_EQ(folder, "/");
    ASSERT_TRUE(client.MakeDir("pics"));
    ASSERT_TRUE(client.ChangeDir("pics"));
    ASSERT_TRUE(client.GetCurrentDir(folder));
    EXPECT_EQ(folder, "/pics");
    EXPECT_FALSE(client.ChangeDir("missing"));

    const std::string photo = RandomBytes(100'000, 1);
    WriteFile(Local("photo.jpg"), photo);
    ASSERT_TRUE(client.Upload(Local("photo.jpg")));
    EXPECT_EQ(ReadAll(Root() + "/pics/photo.jpg"), photo);
    EXPECT_EQ(client.GetRemoteSize("photo.jpg"), 100'000);
    EXPECT_EQ(client.GetRemoteSize("missing.jpg"), 0);

    ASSERT_TRUE(client.Rename("photo.jpg", "renamed.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Root() + "/pics/renamed.jpg"));
    ASSERT_TRUE(client.DeleteRemoteFile("renamed.jpg"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/pics/renamed.jpg"));
    EXPECT_FALSE(client.DeleteRemoteFile("renamed.jpg"));
    ASSERT_TRUE(client.ChangeDir("/"));
    ASSERT_TRUE(client.RemoveDir("pics"));
    EXPECT_FALSE(std::filesystem::exists(Root() + "/pics"));

    // A file that may only be read is uploaded: a running program's file cannot be opened for writing.
    const std::string program = std::filesystem::canonical("/usr/bin/python3").string();
    ASSERT_TRUE(client.Upload(program));
    EXPECT_EQ(std::filesystem::file_size(Root() + "/" + CFtpClient::FileNameOf(program)),
              std::filesystem::file_size(program));

    // A local file that cannot be read stores nothing on the server.
    EXPECT_FALSE(client.Upload(Local("absent.jpg")));
    EXPECT_EQ(CountOf("STOR"), 2);
    // The restart position it sets stays for the next transfer, so it comes last here.
    EXPECT_TRUE(client.SupportsResume());
    EXPECT_TRUE(client.Disconnect());
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(FtpClientServer, NamesTravelInGbk) {
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    WriteFile(Local("照片.jpg"), "picture");
    ASSERT_TRUE(client.MakeDir("档案"));
    ASSERT_TRUE(client.ChangeDir("档案"));
    ASSERT_TRUE(client.Upload(Local("照片.jpg")));
    EXPECT_EQ(ReadAll(Root() + "/档案/照片.jpg"), "picture");
    std::string folder;
    ASSERT_TRUE(client.GetCurrentDir(folder));
    EXPECT_EQ(folder, "/档案");
}

TEST_F(FtpClientServer, DownloadsAWholeFileAndPostsItsProgress) {
    EnsureQtApp();
    const std::string remote = RandomBytes(1'000'000, 2);
    WriteFile(Root() + "/big.bin", remote);
    QWidget window;
    std::vector<ui::WPARAM> percents;
    ui::OnMessage(&window, CFtpClient::kProgressMessage, [&](ui::WPARAM percent, ui::LPARAM lParam) {
        EXPECT_EQ(lParam, 0);
        percents.push_back(percent);
        return ui::LRESULT{0};
    });
    CFtpClient client;
    const std::string address = "ftp://velm:secret@127.0.0.1:" + std::to_string(Port()) + "/big.bin";
    EXPECT_EQ(client.FetchImage(address, &window, Local("big.bin"), true), Local("big.bin"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(Local("big.bin")), remote);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100u);
}

TEST_F(FtpClientServer, ResumesACutFileFromItsLength) {
    const std::string remote = RandomBytes(300'000, 3);
    WriteFile(Root() + "/cut.bin", remote);
    WriteFile(Local("cut.bin"), remote.substr(0, 120'000));
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    ASSERT_TRUE(client.Download("cut.bin", Local("cut.bin"), false));
    EXPECT_EQ(ReadAll(Local("cut.bin")), remote);
    EXPECT_EQ(CountOf("REST 120000"), 1);
    EXPECT_EQ(CountOf("RETR"), 1);
    // The connection is still in step after the download.
    std::string folder;
    EXPECT_TRUE(client.GetCurrentDir(folder));
}

TEST_F(FtpClientServer, AWholeLocalCopyIsNotFetchedAgain) {
    const std::string remote = RandomBytes(5000, 4);
    WriteFile(Root() + "/whole.bin", remote);
    WriteFile(Local("whole.bin"), remote);
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    EXPECT_TRUE(client.Download("whole.bin", Local("whole.bin"), false));
    EXPECT_EQ(CountOf("RETR"), 0);
    EXPECT_EQ(ReadAll(Local("whole.bin")), remote);
}

TEST_F(FtpClientServer, StartingAfreshReplacesALongerLocalFile) {
    const std::string remote = RandomBytes(4000, 5);
    WriteFile(Root() + "/fresh.bin", remote);
    WriteFile(Local("fresh.bin"), RandomBytes(9000, 6));
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    ASSERT_TRUE(client.Download("fresh.bin", Local("fresh.bin"), true));
    EXPECT_EQ(ReadAll(Local("fresh.bin")), remote);
    EXPECT_EQ(CountOf("REST"), 0);
}

TEST_F(FtpClientServer, AMissingRemoteFileLeavesNoLocalFile) {
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    EXPECT_FALSE(client.Download("missing.bin", Local("missing.bin"), false));
    EXPECT_FALSE(std::filesystem::exists(Local("missing.bin")));
}

TEST_F(FtpClientServer, AListingIsShownInAMessageBox) {
    WriteFile(Root() + "/listed.jpg", "x");
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    ui::MessageBoxSeam seam;
    client.List("/");
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_NE(seam.Last().text.find("listed.jpg"), std::string::npos);
    EXPECT_EQ(seam.Last().Buttons(), ui::MB_OK);
    std::string folder;
    EXPECT_TRUE(client.GetCurrentDir(folder)); // the listing's closing reply was read
}

} // namespace
