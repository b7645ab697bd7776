// The cipher formats and the built-in secrets they use, pinned as bytes. Every other cipher test is a
// round trip within one build and would pass with any key; these fail when a secret or a format changes
// by one character, which would leave every installed database and password unreadable.
//
// The expected values come from an independent implementation: Python 3 with the `cryptography`
// package (OpenSSL's Blowfish in ECB mode and RC4) and `hashlib`, run as
//     key = bytes(FILE_KEY_MATERIAL[i] ^ password[i % len(password)] for i in range(77))
//     ecb = Cipher(Blowfish(key), modes.ECB()).encryptor(); base64.b64encode(ecb.update(block))
// over the layouts the formats document (the script is kept with the encryption library's known-answer
// test, tests/crypt/KnownAnswersTest.cpp).
#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"

#include "tests/common/crypto/FileTestFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string Sha256Hex(const std::uint8_t* bytes, std::size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes, length, digest, &size, EVP_sha256(), nullptr);
    return Hex(digest, size);
}

// The VELM.ini values are enciphered under the built-in text key:
//     base64.b64encode(Blowfish-ECB(b"qaztrx508", b"AdminUser" + 7 zero bytes))
TEST(KnownAnswers, DeploymentValueUnderTheBuiltInTextKey) {
    EXPECT_EQ(BlowfishEncryptText("AdminUser", crypto::BuiltInSecret(crypto::Secret::TextKey)),
              "lBJUWhjrHSnoXGRbJq+JXw==");
}

// A file of 1100 bytes, byte i being (7 i + 3) mod 256, under the built-in database password. Bytes 0
// to 999 are random filler; from 1000 on the file is fixed:
//     header tail: bytes(pw12[k] ^ key[(1000 + k) % 77]) + bytes(FILE_MARKER[k] ^ FILE_KEY_MATERIAL[k])
//     body:        plain[1024 + j] ^ key[j % 77];   end: plain[i] ^ key[i % 77] for i < 1024
TEST(KnownAnswers, WholeFileCipherUnderTheBuiltInPassword) {
    FileTestFolder folder;
    Bytes plain(1100);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    folder.Write("data.db", plain);
    const std::string path = folder.Path("data.db");
    ASSERT_EQ(Encrypt_FileEncrypt(path, crypto::BuiltInSecret(crypto::Secret::DatabasePassword)), "");
    const Bytes encrypted = FileTestFolder::Read(path);
    ASSERT_EQ(encrypted.size(), 2124u);
    EXPECT_EQ(Hex(&encrypted[1000], 24), "252a572a605b4a63452643467729763c6b0f1e6d7e201638");
    EXPECT_EQ(Hex(&encrypted[1024], 16), "4c304d1726002f0d617d73465e783a46");
    EXPECT_EQ(Hex(&encrypted[encrypted.size() - 16], 16), "aac09e92b9bf9b9be1e9c6e5bbdca5ff");
    EXPECT_EQ(Sha256Hex(&encrypted[1000], encrypted.size() - 1000),
              "5391d863dbf7b1432709039580202ab7b2a5863cc74ab224420d3c5e706d8599");
}

} // namespace
