// The library's file cipher writes its new content under a fresh name of its own beside the file, never
// under a name that someone could have prepared for it.
#include "crypt/CFileCipher.h"

#include "tests/common/crypto/FileTestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool RunCipher(const std::string& path, bool encrypt) {
    CFileCipher cipher;
    if (!cipher.Init()) {
        return false;
    }
    encrypt ? cipher.EncryptFile(path, "secret") : cipher.DecryptFile(path, "secret");
    cipher.Close();
    return cipher.Succeeded();
}

TEST(FileCipher, APlantedLinkAtThePredictableTemporaryNameIsNeverWrittenThrough) {
    FileTestFolder folder;
    const std::string path = folder.MakeFile("data.bin", 5000);
    const std::string victim = folder.MakeFile("victim.txt", 64);
    const auto plain = FileTestFolder::Read(path);
    const auto victimBytes = FileTestFolder::Read(victim);
    // The name "<file>$" beside the file, prepared as a link to another file of the user.
    ASSERT_EQ(::symlink(victim.c_str(), (path + "$").c_str()), 0);

    ASSERT_TRUE(RunCipher(path, true));
    EXPECT_EQ(FileTestFolder::Read(path).size(), plain.size() + 56);
    ASSERT_TRUE(RunCipher(path, false));
    EXPECT_EQ(FileTestFolder::Read(path), plain);

    EXPECT_EQ(FileTestFolder::Read(victim), victimBytes) << "the linked file is untouched";
    EXPECT_TRUE(std::filesystem::is_symlink(path + "$")) << "the planted name is left as it was";
    EXPECT_EQ(folder.EntryCount(), 3u) << "no temporary file is left behind";
}

} // namespace
