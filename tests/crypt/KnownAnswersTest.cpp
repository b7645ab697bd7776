// The encryption library as shipped (libBrelCrypt.so of the program folder), pinned as bytes: its text
// cipher under the built-in text key, its marker and its file header. A change of one character of the
// library's secrets or of a layout fails here, where every round trip within one build still passes.
//
// The expected values were made with Python 3, the `cryptography` package (OpenSSL's Blowfish and RC4)
// and hashlib, independently of the C++ code:
//
//     from cryptography.hazmat.primitives.ciphers import Cipher, modes
//     from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish, ARC4
//     def bf_ecb(key, data):
//         e = Cipher(Blowfish(key), modes.ECB()).encryptor(); return e.update(data) + e.finalize()
//     def library_raw(text, key):                       # the text block: text, zeros, length (LE32)
//         n = (len(text) // 8 + 2) * 8
//         block = text + b"\0" * (n - 4 - len(text)) + struct.pack("<I", len(text))
//         return base64.b64encode(bf_ecb(key, block)).decode()
//     marker = library_raw(b"a9ph", b"rUM0INRE")
//     text = library_raw("廉政档案 2013".encode("gbk"), b"qaztrx508") + marker
//     pad8 = (b"pemvobla" + b"#" * 8)[:8]
//     block_key = b"rUM0INRE" + hashlib.md5(b"rUM0INRE" + b"pemvobla").digest()
//     header = marker.encode() + library_raw(pad8, block_key).encode()
//     rc4 = Cipher(ARC4(hashlib.md5(b"pemvobla").digest()), mode=None).encryptor()
//     file = header + rc4.update(b"VELM file cipher known answer\n")
#include "common/crypto/BuiltInSecrets.h"

#include "tests/common/crypto/FileTestFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

constexpr char kMarker[] = "c401j/oXygQbQKBUR3kORA==";

class KnownAnswers : public testing::Test {
protected:
    void SetUp() override {
        m_handle = dlopen(VELM_PROGRAM_DIR "/libBrelCrypt.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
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
    void* m_handle = nullptr;
};

TEST_F(KnownAnswers, TextCipherUnderTheBuiltInTextKey) {
    auto encrypt = Find<int (*)(const char*, char**, const char*)>("Text_Encrypt");
    auto isEncrypted = Find<int (*)(const char*)>("Text_IsEncrypted");
    ASSERT_TRUE(encrypt && isEncrypted);
    char* result = nullptr;
    const std::string key = crypto::BuiltInSecret(crypto::Secret::TextKey);
    ASSERT_EQ(encrypt("\xC1\xAE\xD5\xFE\xB5\xB5\xB0\xB8 2013", &result, key.c_str()), 1); // 廉政档案 2013 in GBK
    EXPECT_STREQ(result, "JO6kdqYhqo6aqoE8idkDHjqA9aRy8J1Yc401j/oXygQbQKBUR3kORA==");
    EXPECT_EQ(isEncrypted((std::string("x") + kMarker).c_str()), 1);
    EXPECT_EQ(isEncrypted(kMarker), 0); // the marker alone is no cipher text
}

TEST_F(KnownAnswers, FileHeaderAndStreamUnderTheBuiltInPassword) {
    auto encrypt = Find<int (*)(const char*, const char*)>("File_Encrypt");
    ASSERT_TRUE(encrypt);
    FileTestFolder folder;
    const std::string text = "VELM file cipher known answer\n";
    folder.Write("small.bin", std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string path = folder.Path("small.bin");
    ASSERT_EQ(encrypt(path.c_str(), crypto::BuiltInSecret(crypto::Secret::DatabasePassword).c_str()), 1);
    const std::vector<std::uint8_t> encrypted = FileTestFolder::Read(path);
    const std::string header(encrypted.begin(), encrypted.begin() + std::min<std::size_t>(56, encrypted.size()));
    EXPECT_EQ(header, std::string(kMarker) + "S5JuKlWY7sHTNOYfFkz7EmnH761AelTo");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string stream;
    for (std::size_t i = 56; i < encrypted.size(); ++i) {
        stream += kDigits[encrypted[i] >> 4];
        stream += kDigits[encrypted[i] & 15];
    }
    EXPECT_EQ(stream, "c835a87046699660249dec1a450e846d959646ef5e42128efdcd33c27d62");
}

} // namespace
