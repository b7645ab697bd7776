/*
 * Checks CBlowfishCipher against fixed vectors and against OpenSSL's Blowfish in ECB, CBC and CFB
 * modes, and the hex helpers that turn the vectors into bytes. The cipher is built from a key and
 * an optional chain block, then encrypts into a second buffer or works in place. Failures come
 * back as false with a text in GetError, and the caller's buffer must stay as it was. The tests
 * also fix where long keys are cut and how padded lengths are computed.
 */
#include "common/crypto/CBlowfishCipher.h"
#include "common/crypto/HexText.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The generator is taken by reference, so successive calls continue one sequence and the key
// differs from the plain text.
Bytes RandomBytes(std::mt19937& random, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(random());
    }
    return b;
}

struct VectorRow {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(BlowfishCipher, PublishedVectors) {
    const VectorRow rows[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    };
    for (const VectorRow& row : rows) {
        const Bytes key = HexToBytes(row.key, 8);
        const Bytes plain = HexToBytes(row.plain, 8);
        CBlowfishCipher cipher(key.data(), key.size());
        Bytes out(8);
        ASSERT_TRUE(cipher.Encrypt(plain.data(), out.data(), 8));
        EXPECT_EQ(BytesToHex(out.data(), 8), row.cipher) << row.key;
        // Decrypting over the encrypted bytes must bring back the plain text, so both directions
        // are tied to the same vector.
        ASSERT_TRUE(cipher.DecryptInPlace(out.data(), 8));
        EXPECT_EQ(out, plain) << row.key;
    }
}

// Every key length and all three modes against OpenSSL's Blowfish.
TEST(BlowfishCipher, AgreesWithOpenSslInEveryMode) {
    std::mt19937 random(1993);
    // Lengths go 1, 6, 11 and so on, which includes keys that do not fill whole 32-bit words and
    // have to wrap around inside one.
    for (std::size_t keyLength = 1; keyLength <= CBlowfishCipher::kMaxKeyLength; keyLength += 5) {
        const Bytes key = RandomBytes(random, keyLength);
        const Bytes plain = RandomBytes(random, 64);
        // These two halves are the same eight bytes as the iv below, read with the high byte
        // first: 01 23 45 67 becomes 0x01234567.
        const CBlowfishCipher::SBlock chain{0x01234567u, 0x89ABCDEFu};
        CBlowfishCipher ours(key.data(), key.size(), chain);
        BF_KEY theirs;
        BF_set_key(&theirs, static_cast<int>(key.size()), key.data());

        for (int mode : {CBlowfishCipher::kEcb, CBlowfishCipher::kCbc, CBlowfishCipher::kCfb}) {
            Bytes expected(plain.size());
            // OpenSSL advances the iv and the used count as it works, so both start afresh for
            // each mode.
            unsigned char iv[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
            int used = 0;
            if (mode == CBlowfishCipher::kEcb) {
                // BF_ecb_encrypt handles a single eight-byte block per call, unlike the CBC and
                // CFB functions, which take the whole length.
                for (std::size_t at = 0; at < plain.size(); at += 8) {
                    BF_ecb_encrypt(plain.data() + at, expected.data() + at, &theirs, BF_ENCRYPT);
                }
            } else if (mode == CBlowfishCipher::kCbc) {
                BF_cbc_encrypt(plain.data(), expected.data(), static_cast<long>(plain.size()), &theirs, iv, BF_ENCRYPT);
            } else {
                BF_cfb64_encrypt(plain.data(), expected.data(), static_cast<long>(plain.size()), &theirs, iv, &used,
                                 BF_ENCRYPT);
            }
            Bytes out(plain.size());
            ASSERT_TRUE(ours.Encrypt(plain.data(), out.data(), out.size(), mode));
            EXPECT_EQ(out, expected) << "key length " << keyLength << " mode " << mode;
            // The chain block is not advanced: a second call gives the same result.
            Bytes again(plain.size());
            ASSERT_TRUE(ours.Encrypt(plain.data(), again.data(), again.size(), mode));
            EXPECT_EQ(again, out);
            // The in-place call also starts from the unchanged chain block, otherwise the first
            // block would not come back in CBC or CFB.
            ASSERT_TRUE(ours.DecryptInPlace(out.data(), out.size(), mode));
            EXPECT_EQ(out, plain) << "key length " << keyLength << " mode " << mode;
        }
    }
}

TEST(BlowfishCipher, KeysAreCutAfter56Bytes) {
    Bytes longKey(80, 0x5A);
    Bytes otherTail = longKey;
    // Index 56 is the 57th byte, the first one past the limit, so a cipher that read even one byte
    // too many would give different blocks.
    otherTail[56] = 0x00;
    CBlowfishCipher a(longKey.data(), longKey.size());
    CBlowfishCipher b(otherTail.data(), otherTail.size());
    // Both blocks start equal, so a difference after encryption could come only from the keys.
    CBlowfishCipher::SBlock x{1, 2};
    CBlowfishCipher::SBlock y{1, 2};
    a.EncryptBlock(x);
    b.EncryptBlock(y);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
}

TEST(BlowfishCipher, RefusesBadInputWithoutTouchingIt) {
    CBlowfishCipher empty("", 0);
    EXPECT_FALSE(empty.IsValid());
    // Sixteen bytes are two whole blocks, so the refusal below is due to the empty key and not to
    // the length.
    Bytes buffer(16, 0xAA);
    EXPECT_FALSE(empty.EncryptInPlace(buffer.data(), buffer.size()));
    EXPECT_EQ(empty.GetError(), "Incorrect key length");

    CBlowfishCipher cipher("k", 1);
    // Zero is refused like a broken block; it does not count as a successful call with nothing to
    // do.
    for (std::size_t length : {0u, 7u, 9u, 15u}) {
        EXPECT_FALSE(cipher.EncryptInPlace(buffer.data(), length)) << length;
        EXPECT_EQ(cipher.GetError(), "Incorrect buffer length");
    }
    // Length and key are good here, which leaves the unknown mode 3 as the reason for refusal.
    EXPECT_FALSE(cipher.EncryptInPlace(buffer.data(), 16, 3));
    // The fill value must have survived all the refused calls above, not just the last one.
    EXPECT_EQ(buffer, Bytes(16, 0xAA));
}

TEST(BlowfishCipher, PaddedLength) {
    struct Row {
        std::size_t length;
        bool pad;
        bool extra;
        std::size_t expected;
    };
    // Without padding a length is rounded up to whole blocks, so 1 gives 8 and 0 stays 0. Padding
    // adds a block when the length is already whole, so 8 gives 16. The extra flag adds one more
    // block: 9 is rounded to 16 and becomes 24.
    for (const Row& row :
         {Row{0, false, false, 0}, Row{0, true, false, 8}, Row{1, false, false, 8}, Row{8, false, false, 8},
          Row{8, true, false, 16}, Row{9, true, true, 24}, Row{16, false, true, 24}}) {
        EXPECT_EQ(CBlowfishCipher::GetPaddedLength(row.length, row.pad, row.extra), row.expected) << row.length;
    }
}

TEST(HexText, ReadsUpperCaseDigitsOnly) {
    const std::uint8_t bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 4), "007FA5FF");
    EXPECT_EQ(HexToBytes("007FA5FF", 4), Bytes(bytes, bytes + 4));
    EXPECT_EQ(HexToByte("a5"), 0);   // lower case ends the conversion at once
    EXPECT_EQ(HexToByte("Ag"), 0xA); // the value read so far
    // Five digits hold two whole bytes; the single "F" left over is dropped, so the result is
    // shorter than the three bytes asked for.
    EXPECT_EQ(HexToBytes("0102F", 3), (Bytes{0x01, 0x02}));
}

} // namespace
