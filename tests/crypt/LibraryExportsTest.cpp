#include "crypt/CTextCipher.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// The real libBrelCrypt.so of the staged program folder, loaded by path as the programs load it.
class LibraryExports : public testing::Test {
protected:
    void SetUp() override {
        m_handle = dlopen(VELM_PROGRAM_DIR "/libBrelCrypt.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        encrypt = Find<Cipher>("Text_Encrypt");
        decrypt = Find<Cipher>("Text_Decrypt");
        isEncrypted = Find<int (*)(const char*)>("Text_IsEncrypted");
    }
    void TearDown() override {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    template <typename F>
    F Find(const char* name) {
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

    using Cipher = int (*)(const char*, char**, const char*);
    Cipher encrypt = nullptr;
    Cipher decrypt = nullptr;
    int (*isEncrypted)(const char*) = nullptr;
    void* m_handle = nullptr;
};

TEST_F(LibraryExports, TextExportsRoundTrip) {
    ASSERT_TRUE(encrypt && decrypt && isEncrypted);
    char* result = nullptr;
    ASSERT_EQ(encrypt("secret", &result, "key"), 1);
    const std::string encrypted = result;
    EXPECT_EQ(encrypted, CTextCipher().Encrypt("secret", "key"));
    EXPECT_EQ(isEncrypted(encrypted.c_str()), 1);
    EXPECT_EQ(isEncrypted("secret"), 0);
    EXPECT_EQ(isEncrypted(nullptr), 0);

    ASSERT_EQ(decrypt(encrypted.c_str(), &result, "key"), 1);
    EXPECT_STREQ(result, "secret");
}

TEST_F(LibraryExports, FailureLeavesTheResultPointerAlone) {
    char sentinel[] = "untouched";
    char* result = sentinel;
    const std::string encrypted = CTextCipher().Encrypt("secret", "key");
    EXPECT_EQ(decrypt(encrypted.c_str(), &result, "other"), 0);
    EXPECT_EQ(decrypt("not encrypted", &result, "key"), 0);
    EXPECT_EQ(result, sentinel);

    ui::MessageBoxSeam seam;
    EXPECT_EQ(encrypt("", &result, "key"), 0);
    EXPECT_EQ(encrypt(nullptr, &result, "key"), 0);
    EXPECT_EQ(encrypt("secret", &result, ""), 0);
    EXPECT_EQ(result, sentinel);
    ASSERT_EQ(seam.Shown().size(), 3u);
    EXPECT_EQ(seam.Shown()[0].text, "加密文本不能为空！");
    EXPECT_EQ(seam.Shown()[2].text, "密码不能为空！");
}

TEST_F(LibraryExports, TemplateLeftovers) {
    auto fn = Find<int (*)()>("fnBrelCrypt");
    auto n = Find<int*>("nBrelCrypt");
    ASSERT_TRUE(fn && n);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(*n, 0);
}

TEST_F(LibraryExports, OnlyTheLibrarysOwnNamesAreExported) {
    // Our classes stay inside the library: nothing of them can clash with a program's own copy.
    EXPECT_EQ(dlsym(m_handle, "_ZNK11CTextCipher7EncryptESt17basic_string_viewIcSt11char_traitsIcEES3_"), nullptr);
}

} // namespace
