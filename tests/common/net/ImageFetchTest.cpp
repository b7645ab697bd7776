// Pictures fetched by HTTP and FTP, and the picture cache.
#include "common/log/LogFile.h"
#include "common/net/CFtpClient.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/net/FtpServerProcess.h"
#include "tests/common/net/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Response(const std::string& status, const std::string& body, const std::string& headers = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "Connection: close\r\n\r\n" + body;
}

// A scripted web server: "/bytes/<n>" answers n bytes, "/missing" 404, "/to-ftp" a redirect to an FTP
// address, "/loop" a redirect to itself, "/endless" more than any cap without a length, "/stall" a body that stops
// half-way.
class WebServer {
public:
    WebServer() : m_server([this](int fd) { Serve(fd); }) {}

    int Port() const { return m_server.Port(); }
    int Connections() const { return m_server.Connections(); }
    std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    std::vector<std::string> Requests() const { return m_requests.Lines(); }

    static std::string Body(std::size_t size) {
        std::string body(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            body[i] = static_cast<char>('a' + i % 26);
        }
        return body;
    }

private:
    void Serve(int fd) {
        const std::string request = LoopbackServer::ReadLine(fd);
        m_requests.Add(request);
        while (!LoopbackServer::ReadLine(fd, 1000).empty()) {
        }
        const std::string path = request.substr(4, request.rfind(' ') - 4);
        const std::string bare = path.substr(0, path.find('?'));
        if (bare.rfind("/bytes/", 0) == 0) {
            LoopbackServer::Send(fd, Response("200 OK", Body(std::stoul(bare.substr(7)))));
        } else if (bare == "/to-ftp") {
            LoopbackServer::Send(fd, Response("302 Found", "", "Location: ftp://127.0.0.1:1/x.jpg\r\n"));
        } else if (bare == "/loop") {
            LoopbackServer::Send(fd, Response("302 Found", "", "Location: /loop\r\n"));
        } else if (bare == "/endless") {
            LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Body(100'000));
        } else if (bare == "/stall") {
            LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Body(100));
            for (int i = 0; i < 300 && !m_server.Stopping(); ++i) {
                std::this_thread::sleep_for(10ms);
            }
        } else {
            LoopbackServer::Send(fd, Response("404 Not Found", "no such picture"));
        }
    }

    CommandLog m_requests;
    LoopbackServer m_server;
};

class ImageFetch : public testing::Test {
protected:
    void SetUp() override {
        m_folder =
            std::filesystem::temp_directory_path() / ("velm_fetch_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "files");
        m_log = std::make_unique<LogFileSeam>((m_folder / "Log").string(), [] {
            std::tm when{};
            when.tm_year = 124;
            when.tm_mon = 6;
            when.tm_mday = 13;
            return when;
        });
    }
    void TearDown() override {
        m_log.reset();
        std::filesystem::remove_all(m_folder);
    }
    std::string File(const std::string& name) const { return (m_folder / "files" / name).string(); }
    std::string CacheFolder() const { return (m_folder / "cache").string(); }
    std::vector<std::string> FilesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string LogText() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "Log")) {
            all += ReadAll(entry.path().string());
        }
        return all;
    }
    void UseCache(CFtpClient& client, int resourceId, int width, int height) const {
        client.SetCacheFolder(CacheFolder());
        client.SetCacheOptions(true, resourceId, width, height);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<LogFileSeam> m_log;
    WebServer m_web;
};

TEST_F(ImageFetch, StoresTheBodyOfASuccessfulAnswer) {
    CFtpClient client;
    EXPECT_EQ(client.DownLoadFile(m_web.Address("/bytes/5000"), File("a.jpg"), false), File("a.jpg"));
    EXPECT_EQ(ReadAll(File("a.jpg")), WebServer::Body(5000));
    EXPECT_EQ(FilesIn((m_folder / "files").string()), std::vector<std::string>{"a.jpg"});
}

TEST_F(ImageFetch, FailedFetchesLeaveNoFile) {
    CFtpClient client;
    NetLimits limits;
    limits.maxBody = 50'000;
    limits.stallMs = 300;
    client.SetLimits(limits);
    const struct {
        const char* name;
        const char* path;
    } rows[] = {
        {"not found", "/missing"},
        {"redirect to ftp", "/to-ftp"},
        {"endless redirects", "/loop"},
        {"body over the cap", "/endless"},
        {"body over the cap by its length", "/bytes/60000"},
        {"empty body", "/bytes/0"},
        {"stalled body", "/stall"},
    };
    for (const auto& row : rows) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.DownLoadFile(m_web.Address(row.path), File("x.jpg"), true), "") << row.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << row.name;
        EXPECT_TRUE(FilesIn((m_folder / "files").string()).empty()) << row.name;
    }
    EXPECT_EQ(client.DownLoadFile("file:///etc/passwd", File("x.jpg"), true), "");
    EXPECT_EQ(client.FetchImage("file:///etc/passwd", nullptr, File("x.jpg"), true), "");
    EXPECT_EQ(client.FetchImage("gopher://127.0.0.1/x", nullptr, File("x.jpg"), true), "");
}

TEST_F(ImageFetch, AnExistingFileIsTheAnswerUnlessStartingAfresh) {
    CFtpClient client;
    std::ofstream(File("empty.jpg")).close();
    EXPECT_EQ(client.DownLoadFile(m_web.Address("/bytes/10"), File("empty.jpg"), false), File("empty.jpg"));
    EXPECT_EQ(m_web.Connections(), 0);
    EXPECT_EQ(ReadAll(File("empty.jpg")), "");

    // A fresh fetch that fails keeps the old file.
    std::ofstream(File("old.jpg")) << "old picture";
    EXPECT_EQ(client.DownLoadFile(m_web.Address("/missing"), File("old.jpg"), true), "");
    EXPECT_EQ(ReadAll(File("old.jpg")), "old picture");
    EXPECT_EQ(client.DownLoadFile(m_web.Address("/bytes/20"), File("old.jpg"), true), File("old.jpg"));
    EXPECT_EQ(ReadAll(File("old.jpg")), WebServer::Body(20));
}

TEST_F(ImageFetch, AFolderOfTheNameIsNoDownloadedFile) {
    CFtpClient client;
    std::filesystem::create_directories(File("folder.jpg"));
    for (const bool startAfresh : {false, true}) {
        EXPECT_EQ(client.DownLoadFile(m_web.Address("/bytes/10"), File("folder.jpg"), startAfresh), "") << startAfresh;
    }
    EXPECT_EQ(m_web.Connections(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(File("folder.jpg")));
}

TEST_F(ImageFetch, TheDrawingSizeJoinsTheQuery) {
    CFtpClient client;
    client.SetCacheOptions(false, 0, 64, 48);
    EXPECT_FALSE(client.FetchImage(m_web.Address("/bytes/10"), nullptr, File("1.jpg"), true).empty());
    EXPECT_FALSE(client.FetchImage(m_web.Address("/bytes/10?id=7"), nullptr, File("2.jpg"), true).empty());
    client.SetCacheOptions(false, 0, 64, 0);
    EXPECT_FALSE(client.FetchImage(m_web.Address("/bytes/10"), nullptr, File("3.jpg"), true).empty());
    EXPECT_EQ(m_web.Requests(), (std::vector<std::string>{"GET /bytes/10?drawwidth=64&drawheight=48 HTTP/1.1",
                                                          "GET /bytes/10?id=7&drawwidth=64&drawheight=48 HTTP/1.1",
                                                          "GET /bytes/10 HTTP/1.1"}));
}

TEST_F(ImageFetch, WithoutALocalPathTheFileGetsANewNameInTheTemporaryFolder) {
    CFtpClient client;
    const std::string path = client.FetchImage(m_web.Address("/bytes/10"), nullptr, "", false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.find("//"), std::string::npos);
    EXPECT_EQ(path.size() - path.rfind('/'), 1 + 36 + 4u); // "/" + identifier + ".jpg"
    EXPECT_EQ(ReadAll(path), WebServer::Body(10));
    std::filesystem::remove(path);
}

TEST_F(ImageFetch, OnlyPicturesLargerThan3000BytesAreCached) {
    CFtpClient client;
    UseCache(client, 1, 64, 48);
    const std::string small = client.FetchImage(m_web.Address("/bytes/3000"), nullptr, "", false);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small.rfind(CacheFolder() + "/Cache/", 0), 0u);
    EXPECT_NE(client.FetchImage(m_web.Address("/bytes/3000"), nullptr, "", false), "");
    EXPECT_EQ(m_web.Connections(), 2);

    const std::string large = client.FetchImage(m_web.Address("/bytes/3001"), nullptr, "", false);
    ASSERT_FALSE(large.empty());
    EXPECT_EQ(client.FetchImage(m_web.Address("/bytes/3001"), nullptr, "", false), large);
    EXPECT_EQ(m_web.Connections(), 3);
    // Another size is another entry.
    client.SetCacheOptions(true, 1, 32, 24);
    EXPECT_NE(client.FetchImage(m_web.Address("/bytes/3001"), nullptr, "", false), large);
    EXPECT_EQ(m_web.Connections(), 4);
}

TEST_F(ImageFetch, TheCacheOutlivesTheClientAndTakesAnyPath) {
    const std::string address = m_web.Address("/bytes/4000?name=it's%20a%20'quote'");
    std::string cached;
    {
        CFtpClient client;
        UseCache(client, 1, 64, 48);
        cached = client.FetchImage(address, nullptr, "", false);
        ASSERT_FALSE(cached.empty());
    }
    CFtpClient later;
    UseCache(later, 1, 64, 48);
    EXPECT_EQ(later.FetchImage(address, nullptr, "", false), cached);
    EXPECT_EQ(m_web.Connections(), 1);
    EXPECT_EQ(later.LookupCache("/bytes/4000?name=it's a 'quote'", "64", "48"), cached);
    EXPECT_EQ(later.LookupCache("x' or '1'='1", "64", "48"), "");
    EXPECT_EQ(later.LookupCache("/bytes/4000?name=it's a 'quote'", "0 or 1=1", "48"), "");
}

TEST_F(ImageFetch, AVanishedCachedFileIsFetchedAnew) {
    CFtpClient client;
    UseCache(client, 1, 64, 48);
    const std::string first = client.FetchImage(m_web.Address("/bytes/5000"), nullptr, "", false);
    ASSERT_FALSE(first.empty());
    std::filesystem::remove(first);
    const std::string second = client.FetchImage(m_web.Address("/bytes/5000"), nullptr, "", false);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadAll(second), WebServer::Body(5000));
    EXPECT_EQ(m_web.Connections(), 2);
    EXPECT_EQ(client.FetchImage(m_web.Address("/bytes/5000"), nullptr, "", false), second);
    EXPECT_EQ(m_web.Connections(), 2);
}

TEST_F(ImageFetch, WithoutACacheTemplateTheConnectionFailureIsLoggedAndThePictureStillComes) {
    CFtpClient client;
    UseCache(client, 0, 64, 48);
    const std::string path = client.FetchImage(m_web.Address("/bytes/5000"), nullptr, "", false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadAll(path), WebServer::Body(5000));
    EXPECT_FALSE(std::filesystem::exists(CacheFolder() + "/ImgCache.xqc"));
    EXPECT_EQ(LogText().rfind("07-13 00:00:00  3  Connect failed:", 0), 0u) << LogText();
    // Nothing was stored, so the next call fetches again.
    EXPECT_FALSE(client.FetchImage(m_web.Address("/bytes/5000"), nullptr, "", false).empty());
    EXPECT_EQ(m_web.Connections(), 2);
}

// A JPEG picture of noise, far larger than 3000 bytes.
std::string WriteNoisePicture(const std::string& path) {
    QImage image(320, 240, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate());
        }
    }
    image.save(QString::fromStdString(path), "JPG", 90);
    return path;
}

class FtpImageCache : public FtpServerTest {};

TEST_F(FtpImageCache, ASecondFetchOfTheSamePictureComesFromTheCacheWithoutConnecting) {
    EnsureQtApp();
    WriteNoisePicture(Root() + "/photo one.jpg");
    LogFileSeam log(Local("Log"), [] { return std::tm{}; });
    CFtpClient client;
    client.SetCacheFolder(Local("cache"));
    client.SetCacheOptions(true, 1, 64, 48);
    const std::string address = "ftp://127.0.0.1:" + std::to_string(Port()) + "/photo%20one.jpg";
    const std::string picture = client.FetchImage(address, nullptr, Local("picture.jpg"), false);
    ASSERT_EQ(picture, Local("picture.jpg"));
    EXPECT_EQ(ReadAll(picture), ReadAll(Root() + "/photo one.jpg"));
    EXPECT_EQ(CountOf("CONNECT"), 1);
    EXPECT_EQ(CountOf("USER anonymous"), 1);

    const std::string thumbnail = client.FetchImage(address, nullptr, Local("again.jpg"), false);
    EXPECT_EQ(thumbnail.rfind(Local("cache") + "/Cache/", 0), 0u) << thumbnail;
    EXPECT_EQ(CountOf("CONNECT"), 1);
    QImage small(QString::fromStdString(thumbnail));
    ASSERT_FALSE(small.isNull());
    EXPECT_LE(small.width(), 64);
    EXPECT_LE(small.height(), 48);
}

} // namespace
