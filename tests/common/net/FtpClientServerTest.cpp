// The FTP client against a real FTP server on loopback.
#include "common/net/CFtpClient.h"
#include "platform/ui/Messages.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/net/FtpServerProcess.h"

#include <QWidget>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;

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
    EXPECT_FALSE(fs::exists(Local("cut.bin.part")));
    EXPECT_EQ(CountOf("REST 120000"), 1);
    EXPECT_EQ(CountOf("RETR"), 1);
    // The connection is still in step after the download.
    std::string folder;
    EXPECT_TRUE(client.GetCurrentDir(folder));
}

TEST_F(FtpClientServer, ResumesACutFileWithHolesFromItsLength) {
    // Data, a run of zeros the local file holds as a hole, data; the remote file goes on after them.
    const std::string head = RandomBytes(70'000, 9);
    const std::string zeros(1u << 20, '\0');
    const std::string middle = RandomBytes(50'000, 10);
    const std::string remote = head + zeros + middle + RandomBytes(30'000, 11);
    WriteFile(Root() + "/holes.bin", remote);
    {
        std::ofstream local(Local("holes.bin"), std::ios::binary);
        local << head;
        local.seekp(static_cast<std::streamoff>(head.size() + zeros.size()));
        local << middle;
    }
    const std::string cut = head + zeros + middle;
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    ASSERT_TRUE(client.Download("holes.bin", Local("holes.bin"), false));
    EXPECT_TRUE(ReadAll(Local("holes.bin")) == remote);
    EXPECT_EQ(CountOf("REST " + std::to_string(cut.size())), 1);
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

TEST_F(FtpClientServer, OnlyARegularFileThatCanBeReadWholeIsUploaded) {
    fs::create_directories(Local("folder"));
    ASSERT_EQ(::mkfifo(Local("pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a folder", Local("folder")},
        {"a pipe without a writer", Local("pipe")},
        {"a file whose first read fails", "/proc/self/mem"},
    };
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    for (const auto& c : cases) {
        auto upload = std::async(std::launch::async, [&] { return client.Upload(c.path); });
        if (upload.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": the upload waits for ever";
            // A writer that comes and goes lets the waiting read end.
            ::close(::open(Local("pipe").c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_FALSE(upload.get()) << c.name;
        EXPECT_FALSE(fs::exists(Root() + "/" + CFtpClient::FileNameOf(c.path))) << c.name;
    }
    EXPECT_EQ(CountOf("STOR"), 0);
    std::string folder;
    EXPECT_TRUE(client.GetCurrentDir(folder)); // the connection is still in step
}

TEST_F(FtpClientServer, ARefusedTransferKeepsWhatWasThere) {
    WriteFile(Root() + "/refused.bin", RandomBytes(5000, 7));
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    // Starting afresh: the old file stays, and no empty part is left.
    const std::string old = "the old picture, longer or shorter than the new one";
    WriteFile(Local("refused.bin"), old);
    EXPECT_FALSE(client.Download("refused.bin", Local("refused.bin"), true));
    EXPECT_EQ(ReadAll(Local("refused.bin")), old);
    EXPECT_FALSE(fs::exists(Local("refused.bin.part")));
    // Resuming: the part received so far stays for the next download.
    WriteFile(Local("refused.bin.part"), "part");
    EXPECT_FALSE(client.Download("refused.bin", Local("refused.bin"), false));
    EXPECT_EQ(ReadAll(Local("refused.bin.part")), "part");
    EXPECT_EQ(ReadAll(Local("refused.bin")), old);
    // Resuming from a shorter local file: the file stays with its bytes, its copy is the part.
    fs::remove(Local("refused.bin.part"));
    EXPECT_FALSE(client.Download("refused.bin", Local("refused.bin"), false));
    EXPECT_EQ(ReadAll(Local("refused.bin")), old);
    EXPECT_EQ(ReadAll(Local("refused.bin.part")), old);
    EXPECT_EQ(CountOf("RETR"), 3);
}

TEST_F(FtpClientServer, ADownloadCutShortIsResumedFromItsPart) {
    const std::string remote = RandomBytes(300'000, 8);
    WriteFile(Root() + "/cut.bin", remote);
    WriteFile(Local("cut.bin"), "the old copy");
    WriteFile(Local("cut.bin.part"), remote.substr(0, 100'000));
    CFtpClient client;
    ASSERT_TRUE(ConnectAndLogIn(client));
    ASSERT_TRUE(client.Download("cut.bin", Local("cut.bin"), false));
    EXPECT_EQ(ReadAll(Local("cut.bin")), remote);
    EXPECT_FALSE(fs::exists(Local("cut.bin.part")));
    EXPECT_EQ(CountOf("REST 100000"), 1);
    // A folder in the local file's place is refused before anything is fetched.
    fs::create_directories(Local("folder.bin"));
    WriteFile(Root() + "/folder.bin", remote);
    EXPECT_FALSE(client.Download("folder.bin", Local("folder.bin"), true));
    EXPECT_TRUE(fs::is_directory(Local("folder.bin")));
    EXPECT_EQ(CountOf("RETR"), 1);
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
