/*
 * Checks an RC4 cipher against known cipher texts, against OpenSSL on random data, and through
 * helpers that turn text into printable cipher text and back. A CRc4 object carries its place in
 * the key stream, so SetKey comes first and later Process calls continue one stream. The CryptText
 * checks use a fresh object for each text, which starts the stream anew.
 */
#include "common/crypto/CRc4.h"
#include "common/crypto/HexText.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <random>
#include <vector>

namespace {

TEST(Rc4, PublishedVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } rows[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const auto& row : rows) {
        const std::string out = CRc4().CryptText(row.plain, row.key);
        EXPECT_EQ(BytesToHex(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()), row.cipher);
    }
}

TEST(Rc4, StreamCarriesOverCallsAsOpenSslDoes) {
    // The fixed seed gives the same key and data on each run, so a mismatch can be reproduced.
    std::mt19937 random(4);
    std::vector<std::uint8_t> key(16);
    for (auto& b : key) {
        b = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> ours(10'000);
    for (auto& b : ours) {
        b = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> theirs = ours;

    CRc4 rc4;
    ASSERT_TRUE(rc4.SetKey(key.data(), key.size()));
    // The chunks grow 1, 3, 7, 15 and so on, from offsets 0, 1, 4 and 11; std::min cuts the
    // thirteenth to the 1822 bytes left after 8178.
    for (std::size_t at = 0, step = 1; at < ours.size(); at += step, step = step * 2 + 1) {
        rc4.Process(ours.data() + at, std::min(step, ours.size() - at));
    }
    RC4_KEY openssl;
    RC4_set_key(&openssl, static_cast<int>(key.size()), key.data());
    RC4(&openssl, theirs.size(), theirs.data(), theirs.data());
    EXPECT_EQ(ours, theirs);
}

TEST(Rc4, TextsRoundTripAndAnEmptyKeyIsRefused) {
    for (const char* text : {"", "a", "廉政档案", "bytes that may turn into zero \x01\x02"}) {
        const std::string cipher = Rc4EncryptText(text, "k");
        EXPECT_EQ(Rc4DecryptText(cipher, "k"), text);
    }
    EXPECT_EQ(Rc4EncryptText("text", ""), "");
    EXPECT_EQ(Rc4DecryptText("dGV4dA==", ""), "");
    EXPECT_FALSE(CRc4().Crypt(nullptr, 0, ""));
    EXPECT_EQ(CRc4().CryptText("text", ""), "");
}

// A key-stream byte equal to the plain byte gives a zero in the cipher text; it must survive.
TEST(Rc4, ZeroBytesInTheCipherTextSurvive) {
    const std::string plain = "Plaintext";
    std::string key;
    for (int i = 0; i < 100000; ++i) {
        key = "k" + std::to_string(i);
        if (CRc4().CryptText(plain, key).find('\0') != std::string::npos) {
            break;
        }
    }
    // The search may end without a hit, so the last key is checked again before the round trip
    // relies on it.
    ASSERT_NE(CRc4().CryptText(plain, key).find('\0'), std::string::npos);
    EXPECT_EQ(Rc4DecryptText(Rc4EncryptText(plain, key), key), plain);
}

} // namespace
