/*
 * Tests file encryption at two levels: through the C exports of the loaded library and through
 * CFileCipher linked into the test. An encrypted file is a 56-byte header, made of marker and
 * password block, followed by an RC4 stream of the plain length. Files are changed in place, so
 * the tests compare whole contents before and after and count the folder's entries to notice
 * leftovers. With CFileCipher the order is Init, an optional SetWriter, the cipher call, Close,
 * and then the question whether it succeeded.
 */
#include "crypt/CFileCipher.h"
#include "crypt/CTextCipher.h"

#include "platform/ui/core/MessageBox.h"
#include "tests/common/crypto/FileTestFolder.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/rc4.h>

#include <dlfcn.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file exports of the real libBrelCrypt.so.
class FileExports : public testing::Test {
protected:
    void SetUp() override {
        // RTLD_LOCAL keeps the library's symbols out of the global scope, apart from the cipher
        // classes linked into this test.
        m_handle = dlopen(VELM_PROGRAM_DIR "/libBrelCrypt.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        encrypt = reinterpret_cast<FileFunction>(dlsym(m_handle, "File_Encrypt"));
        decrypt = reinterpret_cast<FileFunction>(dlsym(m_handle, "File_Decrypt"));
        isEncrypted = reinterpret_cast<int (*)(const char*)>(dlsym(m_handle, "File_IsEncrypted"));
        ASSERT_TRUE(encrypt && decrypt && isEncrypted);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle can still be
        // null here.
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }

    using FileFunction = int (*)(const char*, const char*);
    FileFunction encrypt = nullptr;
    FileFunction decrypt = nullptr;
    int (*isEncrypted)(const char*) = nullptr;
    void* m_handle = nullptr;
    // GoogleTest builds a new fixture for each test, so entry counts cover only the files that the
    // test itself made.
    FileTestFolder folder;
};

// A reference result made with OpenSSL alone. The key is the 16-byte digest of the whole password,
// not of its padded eight-byte form, and the output is as long as the input.
Bytes Rc4WithMd5Key(const Bytes& plain, const std::string& password) {
    unsigned char key[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    RC4_KEY rc4;
    RC4_set_key(&rc4, MD5_DIGEST_LENGTH, key);
    Bytes out(plain.size());
    RC4(&rc4, plain.size(), plain.data(), out.data());
    return out;
}

TEST_F(FileExports, EncryptsBehindTheHeaderAndBack) {
    // The sizes include the empty file, which becomes a bare header of 56 bytes, and lengths on
    // both sides of 1000 and 65,536.
    for (std::size_t size : {0u, 1u, 999u, 1000u, 1001u, 65'536u, 65'537u, 200'000u}) {
        const std::string path = folder.MakeFile("file.bin", size);
        const Bytes plain = FileTestFolder::Read(path);
        ASSERT_EQ(encrypt(path.c_str(), "secret"), 1) << size;
        const Bytes encrypted = FileTestFolder::Read(path);
        ASSERT_EQ(encrypted.size(), size + 56);
        EXPECT_EQ(std::string(encrypted.begin(), encrypted.begin() + 24), CTextCipher::Marker());
        // The expected block comes from the project's own helper, so this checks its place at
        // bytes 24 to 55 rather than its value.
        EXPECT_EQ(std::string(encrypted.begin() + 24, encrypted.begin() + 56), FilePasswordBlock("secret"));
        // RC4 as one stream, keyed with the MD5 digest of the password.
        EXPECT_TRUE(Bytes(encrypted.begin() + 56, encrypted.end()) == Rc4WithMd5Key(plain, "secret")) << size;
        EXPECT_EQ(isEncrypted(path.c_str()), 1);

        ASSERT_EQ(decrypt(path.c_str(), "secret"), 1) << size;
        EXPECT_EQ(FileTestFolder::Read(path), plain) << size;
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
}

TEST_F(FileExports, RecognisesTheMarkerOnlyInFilesOfAWholeHeader) {
    const std::string marker = CTextCipher::Marker();
    const Bytes startsWithMarker(marker.begin(), marker.end());
    Bytes shortFile = startsWithMarker;
    // One byte short of the header: 55 bytes are refused although the marker is there. The byte
    // added below makes 56, and the file counts as encrypted even though the rest is only filler,
    // because the password block is not examined.
    shortFile.resize(55, 'x');
    folder.Write("short.bin", shortFile);
    EXPECT_EQ(isEncrypted(folder.Path("short.bin").c_str()), 0);
    shortFile.push_back('x');
    folder.Write("plain.bin", shortFile);
    EXPECT_EQ(isEncrypted(folder.Path("plain.bin").c_str()), 1);
    EXPECT_EQ(isEncrypted(folder.Path("missing.bin").c_str()), 0);
    EXPECT_EQ(isEncrypted(nullptr), 0);
}

TEST_F(FileExports, OnlyTheWholePasswordDecrypts) {
    // Must exist before the refused calls, as the message is read back from it.
    ui::MessageBoxSeam seam;
    const std::string path = folder.MakeFile("file.bin", 5000);
    ASSERT_EQ(encrypt(path.c_str(), "abc"), 1);
    const Bytes encrypted = FileTestFolder::Read(path);
    // Wrong at the start, the padded form of the password, and a near miss after eight bytes.
    for (const char* wrong : {"abd", "abc#####", "ab", ""}) {
        EXPECT_EQ(decrypt(path.c_str(), wrong), 0) << wrong;
        EXPECT_EQ(seam.Last().text, "解密密码错误!");
        // A refused password must leave the encrypted file as it was, so the next attempt starts
        // from the same bytes.
        EXPECT_EQ(FileTestFolder::Read(path), encrypted);
    }
    // Both passwords begin with "password", so PadPassword8 gives the same eight bytes for them.
    // The refusal shows that the header check also covers what follows the eighth byte.
    const std::string longPath = folder.MakeFile("long.bin", 5000);
    ASSERT_EQ(encrypt(longPath.c_str(), "password-one"), 1);
    EXPECT_EQ(decrypt(longPath.c_str(), "password-two"), 0);
    EXPECT_EQ(decrypt(longPath.c_str(), "password-one"), 1);
    EXPECT_EQ(folder.EntryCount(), 2u);
}

TEST_F(FileExports, EncryptingTwiceNestsAndMissingFilesFail) {
    const std::string path = folder.MakeFile("file.bin", 100);
    const Bytes plain = FileTestFolder::Read(path);
    ASSERT_EQ(encrypt(path.c_str(), "one"), 1);
    ASSERT_EQ(encrypt(path.c_str(), "two"), 1);
    // Each pass adds its own header: 100 + 56 + 56 = 212. The layers come off in reverse order,
    // the last password first.
    EXPECT_EQ(FileTestFolder::Read(path).size(), 212u);
    ASSERT_EQ(decrypt(path.c_str(), "two"), 1);
    ASSERT_EQ(decrypt(path.c_str(), "one"), 1);
    EXPECT_EQ(FileTestFolder::Read(path), plain);

    EXPECT_EQ(encrypt(folder.Path("missing.bin").c_str(), "one"), 0);
    EXPECT_EQ(encrypt(nullptr, "one"), 0);
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(FileCipher, AnInterruptedWriteLeavesTheOriginalByteIdentical) {
    FileTestFolder folder;
    const std::string plainPath = folder.MakeFile("plain.bin", 150'000);
    const std::string encryptedPath = folder.MakeFile("encrypted.bin", 150'000);
    {
        CFileCipher cipher;
        ASSERT_TRUE(cipher.Init());
        cipher.EncryptFile(encryptedPath, "secret");
        cipher.Close();
        ASSERT_TRUE(cipher.Succeeded());
    }
    const Bytes plain = FileTestFolder::Read(plainPath);
    const Bytes encrypted = FileTestFolder::Read(encryptedPath);
    // The limits fall inside the marker, around the end of the header and deep in the content. All
    // lie below the 150,000 bytes of the decrypted content and the 150,056 of the encrypted one,
    // so neither direction can finish.
    for (std::size_t limit : {0u, 23u, 55u, 56u, 65'535u, 65'592u, 149'999u}) {
        for (bool encrypting : {true, false}) {
            const std::string& path = encrypting ? plainPath : encryptedPath;
            CFileCipher cipher;
            ASSERT_TRUE(cipher.Init());
            cipher.SetWriter(FailingWriter{limit});
            EXPECT_FALSE(encrypting ? cipher.EncryptFile(path, "secret") : cipher.DecryptFile(path, "secret"));
            cipher.Close();
            EXPECT_FALSE(cipher.Succeeded()) << limit;
            EXPECT_FALSE(cipher.GetError().empty());
        }
        // Both originals are compared after each limit, so a damaged file is reported with the
        // limit that caused it.
        EXPECT_EQ(FileTestFolder::Read(plainPath), plain) << limit;
        EXPECT_EQ(FileTestFolder::Read(encryptedPath), encrypted) << limit;
        EXPECT_EQ(folder.EntryCount(), 2u) << limit;
    }
}

// The result has exactly eight bytes: "abc" gets five fill characters, and a ninth character is
// cut off.
TEST(FileCipher, PadPassword8) {
    EXPECT_EQ(PadPassword8(""), "########");
    EXPECT_EQ(PadPassword8("abc"), "abc#####");
    EXPECT_EQ(PadPassword8("12345678"), "12345678");
    EXPECT_EQ(PadPassword8("123456789"), "12345678");
}

} // namespace
