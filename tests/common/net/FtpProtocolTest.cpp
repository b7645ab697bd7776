#include "common/net/CFtpClient.h"
#include "common/net/FtpReplyReader.h"
#include "common/net/ImageAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpReplyReader, CutsWholeRepliesHoweverTheBytesArrive) {
    const std::string bytes = "220-Welcome\r\n220-second line\r\n 220 not the end\r\n220 ready\r\n"
                              "331 Password required\n230 ok\r\n";
    // Fed in one piece, byte by byte, and in pieces of three: the same three replies.
    for (std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{3}}) {
        FtpReplyReader reader;
        std::vector<FtpReply> replies;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.Feed(std::string_view(bytes).substr(at, piece));
            for (FtpReply reply; reader.Take(reply) == FtpReplyReader::Result::Complete;) {
                replies.push_back(reply);
            }
        }
        ASSERT_EQ(replies.size(), 3u) << piece;
        EXPECT_EQ(replies[0].code, "220");
        EXPECT_EQ(replies[0].firstLine, "Welcome");
        EXPECT_EQ(replies[0].whole, "220-Welcome\n220-second line\n 220 not the end\n220 ready\n");
        EXPECT_EQ(replies[1].code, "331");
        EXPECT_EQ(replies[1].firstLine, "Password required");
        EXPECT_EQ(replies[2].code, "230");
        EXPECT_TRUE(reader.IsEmpty());
    }
}

TEST(FtpReplyReader, RefusesWhatIsNoReply) {
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"no code", "hello\r\n"},
        {"short code", "22\r\n"},
        {"letters after two digits", "22x ok"},
        {"endless line", std::string(FtpReplyReader::kMaxReplyBytes + 1, '2')},
        {"endless multi-line reply", "220-start\r\n" + std::string(FtpReplyReader::kMaxReplyBytes, 'x') + "\r\n"},
    };
    for (const auto& row : rows) {
        FtpReplyReader reader;
        reader.Feed(row.bytes);
        FtpReply reply;
        EXPECT_EQ(reader.Take(reply), FtpReplyReader::Result::Malformed) << row.name;
    }
    FtpReplyReader partial;
    partial.Feed("220 rea");
    FtpReply reply;
    EXPECT_EQ(partial.Take(reply), FtpReplyReader::Result::NeedMore);
}

TEST(FtpProtocol, PassivePortFromTheLastTwoNumbers) {
    const struct {
        const char* text;
        int port;
    } rows[] = {
        {"Entering Passive Mode (127,0,0,1,19,136).", 5000},
        {"Entering Passive Mode (10,1,2,3,0,21)", 21},
        {"(1,2,3,4,300,600)", (300 * 256 + (600 & 0xFF)) & 0xFFFF},
        {"(1,2,3,4,5,6,7,8)", 5 * 256 + 6},
        {"(1,2,3,4,5)", 0},
        {"Entering Passive Mode 127,0,0,1,19,136", 0},
        {"", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CFtpClient::ParsePasvPort(row.text), row.port) << row.text;
    }
}

TEST(FtpProtocol, NamesAndPaths) {
    EXPECT_EQ(CFtpClient::DirectoryOfReply("\"/pub\" is the current directory."), "/pub");
    EXPECT_EQ(CFtpClient::DirectoryOfReply("no quotes"), "");
    EXPECT_EQ(CFtpClient::DirectoryOfReply("\"unterminated"), "");
    EXPECT_EQ(CFtpClient::FileNameOf("/home/user/pic.jpg"), "pic.jpg");
    EXPECT_EQ(CFtpClient::FileNameOf("C:\\data\\pic.jpg"), "pic.jpg");
    EXPECT_EQ(CFtpClient::FileNameOf("pic.jpg"), "pic.jpg");
    EXPECT_EQ(FtpUrlPath("ftp://Server.Example/Pics/A.JPG", 0), "server.example/pics/a.jpg");
    EXPECT_EQ(FtpUrlPath("ftp://Server.Example/Pics/A.JPG", 1), "pics/a.jpg");
    EXPECT_EQ(FtpUrlPath("ftp://host//a/", 1), "/a/");
    EXPECT_EQ(FtpUrlPath("ftp://host/a", 5), "");
}

TEST(ImageAddress, SplitsTheSchemesItFetchesAndRefusesOthers) {
    ImageAddress parts;
    ASSERT_TRUE(SplitImageAddress("ftp://me:p%40ss@Example.org:2121/pics/a%20b.jpg", parts));
    EXPECT_EQ(parts.scheme, "ftp");
    EXPECT_EQ(parts.host, "Example.org");
    EXPECT_EQ(parts.port, 2121);
    EXPECT_EQ(parts.user, "me");
    EXPECT_EQ(parts.password, "p@ss");
    EXPECT_EQ(parts.path, "/pics/a%20b.jpg");
    ASSERT_TRUE(SplitImageAddress("http://example.org/p.jpg?id=7", parts));
    EXPECT_EQ(parts.port, 80);
    EXPECT_EQ(parts.path, "/p.jpg?id=7");
    EXPECT_TRUE(parts.hasQuery);
    // Port 0 reaches no service: the one port parser refuses it.
    for (const char* refused :
         {"file:///etc/passwd", "gopher://example.org/x", "not an address", "http://", "ftp://example.org:0/x"}) {
        EXPECT_FALSE(SplitImageAddress(refused, parts)) << refused;
    }
    EXPECT_EQ(AddressWithDrawSize("http://h/p.jpg", 64, 48), "http://h/p.jpg?drawwidth=64&drawheight=48");
    EXPECT_EQ(AddressWithDrawSize("http://h/p.jpg?id=7", 64, 48), "http://h/p.jpg?id=7&drawwidth=64&drawheight=48");
}

} // namespace
