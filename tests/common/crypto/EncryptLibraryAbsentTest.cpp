/*
 * Checks what callers see when the encryption library cannot be loaded: the text calls give no
 * value, and the error text names the path that was tried. The fixture points the library folder
 * at an empty directory named after the process id, and sets it back afterwards because the
 * setting outlives the fixture.
 */
#include "common/crypto/EncryptLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class EncryptLibraryAbsent : public testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("velm-no-library-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        crypto::SetEncryptLibraryFolder(m_folder.string());
    }
    void TearDown() override {
        crypto::SetEncryptLibraryFolder("");
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

TEST_F(EncryptLibraryAbsent, EveryCallFailsVisibly) {
    for (const char* text : {"", "plain", "廉政", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
        EXPECT_EQ(Encrypt_TextEncrypt(text, "key"), std::nullopt) << text;
        EXPECT_EQ(Encrypt_TextDecrypt(text, "key"), std::nullopt) << text;
    }
    EXPECT_NE(crypto::EncryptLibraryError().find(crypto::EncryptLibraryPath()), std::string::npos);
}

TEST_F(EncryptLibraryAbsent, AFileThatIsNoLibraryFailsLikeAMissingOne) {
    // The temporary stream dies at the end of this statement, so the text is on file and closed
    // before the call below tries to load it.
    std::ofstream(m_folder / crypto::kEncryptLibraryFileName) << "not a shared library";
    EXPECT_EQ(Encrypt_TextEncrypt("plain", "key"), std::nullopt);
    EXPECT_FALSE(crypto::EncryptLibraryError().empty());
}

TEST(EncryptLibraryPath, DefaultsToTheProgramFolder) {
    crypto::SetEncryptLibraryFolder("");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(crypto::EncryptLibraryPath(), (exe.parent_path() / "libBrelCrypt.so").string());
}

} // namespace
