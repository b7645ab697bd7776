// The signing tool of program updates, run as its publisher runs it.
#include "common/file/VersionStamp.h"
#include "net/update/UpdateImage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads with pread at the offset reached so far, so it starts at byte 0 and leaves the
// descriptor's own position alone. End of file and a read error both end the loop with what was
// gathered.
std::string ReadFrom(int fd) {
    std::string bytes;
    char block[4096];
    for (ssize_t got; (got = ::pread(fd, block, sizeof block, static_cast<off_t>(bytes.size()))) > 0;) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST(SignUpdateTool, TheSignedFileReplacesTheOneOnOfferWhole) {
    std::string pattern = (fs::temp_directory_path() / "velm-sign-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const update::KeyPair pair = update::GenerateKeyPair().value();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // key file before the tool is run.
    std::ofstream(folder / "key.txt") << update::ToHex(pair.privateKey) << "\n";
    const version_stamp::Record record = version_stamp::MakeRecord(4, 7, 3, 0);
    std::string program(5000, '\x90');
    // The version record goes in at byte 100, with filler on both sides.
    program.insert(100, reinterpret_cast<const char*>(&record), sizeof record);
    std::ofstream(folder / "VELM", std::ios::binary) << program;
    fs::create_directories(folder / "Component");
    const std::string offered = (folder / "Component/VELM").string();
    const std::string old = "the program on offer until now";
    std::ofstream(offered, std::ios::binary) << old;
    // A new file under the usual umask 022 would get 0644, so 0640 shows below that the mode was
    // carried over.
    ASSERT_EQ(::chmod(offered.c_str(), 0640), 0);
    // The data service is reading the old file while the new one is signed.
    const int reader = ::open(offered.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const std::string command = std::string("'") + VELM_SIGN_UPDATE_PROGRAM + "' sign '" +
                                (folder / "key.txt").string() + "' '" + (folder / "VELM").string() + "' '" + offered +
                                "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The descriptor was opened before signing and must still give the old bytes. Writing over the
    // same file would show the new ones here.
    EXPECT_EQ(ReadFrom(reader), old);
    ::close(reader);
    const std::string image = ReadAll(offered);
    EXPECT_TRUE(update::VerifyImage(update::Bytes(image.begin(), image.end()), pair.publicKey));
    // Compares just the leading program.size() bytes, because the signature's trailer follows
    // them.
    EXPECT_EQ(image.compare(0, program.size(), program), 0);
    struct stat info {};
    ASSERT_EQ(::stat(offered.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "Component")) {
        names.push_back(entry.path().filename().string());
    }
    // A working file left beside the result would add a second name and fail this.
    EXPECT_EQ(names, std::vector<std::string>{"VELM"});
    fs::remove_all(folder);
}

} // namespace
