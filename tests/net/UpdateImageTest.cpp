/*
 * Signs small made-up programs and checks what the update code says of them, whole or damaged.
 * Program builds a body with a version stamp inside, Signed adds the trailer using the fixture's
 * private key, and the tests then verify the result, read its version or ask CheckImage for a
 * verdict.
 */
#include "common/file/VersionStamp.h"
#include "net/update/UpdateImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using update::Bytes;
using update::Verdict;

// Gives 300 filler bytes with the stamp inserted at byte 100, so the version has to be found
// inside the image, not at its start.
Bytes Program(int a, int b, int c, int d) {
    const version_stamp::Record record = version_stamp::MakeRecord(a, b, c, d);
    Bytes bytes(300, 0x90);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&record);
    bytes.insert(bytes.begin() + 100, raw, raw + sizeof record);
    return bytes;
}

class UpdateImageTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on both members
    // being filled.
    void SetUp() override {
        const std::optional<update::KeyPair> pair = update::GenerateKeyPair();
        ASSERT_TRUE(pair);
        m_pair = *pair;
        m_key = update::ToHex(m_pair.publicKey);
    }

    // Throws when signing gives nothing, which fails the test at once.
    Bytes Signed(const Bytes& program) const { return update::SignImage(program, m_pair.privateKey).value(); }

    update::KeyPair m_pair;
    std::string m_key;
};

TEST_F(UpdateImageTest, SignedImageIsTheProgramWithItsTrailer) {
    const Bytes program = Program(4, 7, 2, 0);
    const Bytes image = Signed(program);
    // The last 8 of the 72 trailer bytes are the mark checked below, which leaves 64 before it.
    ASSERT_EQ(image.size(), program.size() + 72);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), image.begin()));
    EXPECT_EQ(std::memcmp(image.data() + image.size() - 8, "VELMSIG1", 8), 0);
    EXPECT_TRUE(update::VerifyImage(image, m_pair.publicKey));
    EXPECT_EQ(update::VersionOfImage(image), "4.7.2.0");
    EXPECT_EQ(update::PublicKeyOf(m_pair.privateKey), m_pair.publicKey);
    EXPECT_EQ(update::ParsePublicKey(m_key), m_pair.publicKey);
}

TEST_F(UpdateImageTest, CheckRefusesAnythingButANewerProgramSignedWithTheKey) {
    const Bytes image = Signed(Program(4, 7, 2, 0));
    Bytes flipped = image;
    // Byte 150 lies in the program part, well ahead of the trailer.
    flipped[150] ^= 0x01;
    Bytes badTrailer = image;
    badTrailer.back() = 'X';
    const update::KeyPair other = update::GenerateKeyPair().value();
    struct Case {
        const char* name;
        Bytes image;
        std::string key;
        std::string installed;
        Verdict verdict;
    } cases[] = {
        {"newer", image, m_key, "4.7.1.0", Verdict::Accepted},
        {"installed without stamp", image, m_key, "", Verdict::Accepted},
        {"no key", image, "", "4.7.1.0", Verdict::NoKey},
        {"key not hexadecimal", image, std::string(64, 'g'), "4.7.1.0", Verdict::NoKey},
        {"flipped byte", flipped, m_key, "4.7.1.0", Verdict::BadSignature},
        {"no trailer", Program(4, 7, 2, 0), m_key, "4.7.1.0", Verdict::BadSignature},
        {"trailer damaged", badTrailer, m_key, "4.7.1.0", Verdict::BadSignature},
        {"other key", image, update::ToHex(other.publicKey), "4.7.1.0", Verdict::BadSignature},
        {"same version", image, m_key, "4.7.2.0", Verdict::NotNewer},
        {"older", Signed(Program(4, 7, 0, 9)), m_key, "4.7.1.0", Verdict::NotNewer},
        {"no stamp", Signed(Bytes(100, 1)), m_key, "4.7.1.0", Verdict::NotNewer},
        {"empty", Bytes(), m_key, "4.7.1.0", Verdict::BadSignature},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(update::CheckImage(c.image, c.key, c.installed), c.verdict) << c.name;
    }
    EXPECT_EQ(update::VerdictMessage(Verdict::BadSignature), "升级文件签名无效，已拒绝升级！");
}

} // namespace
