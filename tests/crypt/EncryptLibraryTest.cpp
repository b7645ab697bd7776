#include "common/crypto/EncryptLibrary.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class EncryptLibrary : public testing::Test {
protected:
    void SetUp() override { crypto::SetEncryptLibraryFolder(VELM_PROGRAM_DIR); }
    void TearDown() override { crypto::SetEncryptLibraryFolder(""); }
};

TEST_F(EncryptLibrary, RoundTripsUtf8TextThroughGbk) {
    for (const char* text : {"p", "1234567", "12345678", "123456789", "管理员口令", "丂丄口令"}) {
        const auto encrypted = Encrypt_TextEncrypt(text, "qaz");
        ASSERT_TRUE(encrypted) << text << ": " << crypto::EncryptLibraryError();
        EXPECT_NE(*encrypted, text);
        EXPECT_EQ(Encrypt_TextDecrypt(*encrypted, "qaz"), text);
    }
}

TEST_F(EncryptLibrary, EncryptingTwiceIsEncryptingOnce) {
    const auto once = Encrypt_TextEncrypt("password", "qaz");
    ASSERT_TRUE(once);
    EXPECT_EQ(Encrypt_TextEncrypt(*once, "qaz"), once);
}

TEST_F(EncryptLibrary, PlainTextsDecryptToThemselves) {
    EXPECT_EQ(Encrypt_TextDecrypt("plain", "qaz"), "plain");
    EXPECT_EQ(Encrypt_TextDecrypt("", "qaz"), "");
}

TEST_F(EncryptLibrary, RefusalsAreFailuresNotEmptyCipherTexts) {
    ui::MessageBoxSeam seam;
    EXPECT_EQ(Encrypt_TextEncrypt("", "qaz"), std::nullopt);
    EXPECT_EQ(seam.Last().text, "加密文本不能为空！");
    EXPECT_EQ(Encrypt_TextEncrypt("password", ""), std::nullopt);
    EXPECT_EQ(seam.Last().text, "密码不能为空！");
    const auto encrypted = Encrypt_TextEncrypt("password", "qaz");
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(Encrypt_TextDecrypt(*encrypted, "wrong"), std::nullopt);
    // A character GBK cannot hold never reaches the library.
    EXPECT_EQ(Encrypt_TextEncrypt("password\U0001F600", "qaz"), std::nullopt);
}

// The library reads zero-terminated texts: a text or key with a zero inside is refused, not enciphered
// up to the zero (which would make "pass\0word" and "pass" the same password).
TEST_F(EncryptLibrary, TextsAndKeysWithAZeroInsideAreRefused) {
    using namespace std::string_view_literals;
    for (const auto& [text, key] : {std::pair{"pass\0word"sv, "qaz"sv}, std::pair{"password"sv, "q\0az"sv}}) {
        EXPECT_EQ(Encrypt_TextEncrypt(text, key), std::nullopt);
        EXPECT_EQ(crypto::EncryptLibraryError(), "文本或密钥中含有空字符！");
        EXPECT_EQ(Encrypt_TextDecrypt(text, key), std::nullopt);
    }
}

// Loading the library costs more than a password's cipher (at login, once for each stored password): it is
// loaded once and kept, and a file put in its place is loaded at the next call.
TEST_F(EncryptLibrary, StaysLoadedBetweenCallsUntilAnotherFileTakesItsPlace) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("velm-kept-library-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / crypto::kEncryptLibraryFileName;
    fs::copy_file(fs::path(VELM_PROGRAM_DIR) / crypto::kEncryptLibraryFileName, path);
    crypto::SetEncryptLibraryFolder(folder.string());

    ASSERT_TRUE(Encrypt_TextEncrypt("password", "qaz")) << crypto::EncryptLibraryError();
    void* kept = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(kept, nullptr) << "unloaded after the call";
    if (kept != nullptr) {
        dlclose(kept);
    }
    fs::remove(path);
    std::ofstream(path) << "not a shared library";
    EXPECT_EQ(Encrypt_TextEncrypt("password", "qaz"), std::nullopt);
    EXPECT_NE(crypto::EncryptLibraryError().find(path.string()), std::string::npos);

    crypto::SetEncryptLibraryFolder("");
    fs::remove_all(folder);
}

} // namespace
