/*
 * Checks the layout of the deployment settings file and the enciphering of its values. Some values
 * are written as Blowfish text in Base64 and read back deciphered, others such as AccessDbName
 * stay plain. The last character of the Base64 alphabet is a setting of the whole program, so the
 * second test changes it and must put it back.
 */
#include "common/codec/CBase64Codec.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/ini/DeploymentSettings.h"
#include "tests/common/ini/IniTestFiles.h"

#include <algorithm>

namespace {

class DeploymentSettingsTest : public IniFolder {};

TEST_F(DeploymentSettingsTest, FileStartsWithTheStubAndHoldsTheKeysInOrder) {
    const std::string path = PathOf("VELM.ini");
    deployment::Settings settings;
    settings.strDbAccessType = "DbSocket";
    std::string error;
    ASSERT_TRUE(deployment::WriteSettingsFile(path, settings, error)) << error;
    const std::string bytes = Read(path);
    EXPECT_EQ(bytes.rfind("[Settings]\r\nAppType=", 0), 0u) << bytes;
    std::size_t at = 0;
    for (const char* key : {"AppType=", "DbType=", "AccessDbName=TORVANData.db\r\n", "ExeFileName=VELM\r\n",
                            "DbAccessType=", "AppUser="}) {
        // Each search starts where the last key was found, so a key out of order is reported as
        // missing.
        const std::size_t found = bytes.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_EQ(bytes.find('/'), std::string::npos) << "the file's Base64 uses _";
    EXPECT_EQ(deployment::ReadEncipheredValue(path, "DbAccessType"), "DbSocket");
    EXPECT_EQ(deployment::ReadEncipheredValue(path, "AppUser"), "AdminUser");
    EXPECT_EQ(deployment::ReadEncipheredValue(path, "DbType"), "Access");
    EXPECT_EQ(deployment::ReadPlainValue(path, "AccessDbName"), "TORVANData.db");
}

TEST_F(DeploymentSettingsTest, ValuesReadAlikeWithEitherBase64EndAndWhicheverTheProgramUses) {
    const std::string key = crypto::BuiltInSecret(crypto::Secret::TextKey);
    for (char programEnd : {CBase64Codec::kSlashEnd, CBase64Codec::kUnderscoreEnd}) {
        CBase64Codec::SetProgramAlphabetEnd(programEnd);
        std::string slash = BlowfishEncryptText("DbConnector", key);
        // The encrypted text follows the program's current alphabet. Turning it into the slash
        // form first gives both spellings from either setting.
        std::replace(slash.begin(), slash.end(), '_', '/');
        std::string underscore = slash;
        std::replace(underscore.begin(), underscore.end(), '/', '_');
        EXPECT_EQ(deployment::DecipherValue(slash), "DbConnector");
        EXPECT_EQ(deployment::DecipherValue(underscore), "DbConnector");
        EXPECT_EQ(deployment::DecipherValue(deployment::EncipherValue("Access")), "Access");
        // 16 bytes make six Base64 groups of four characters, hence 24.
        EXPECT_EQ(deployment::EncipherValue("AdminUser").size(), 24u); // 9 bytes pad to 16
    }
    // Tests that run later in the same process would otherwise inherit the underscore.
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kSlashEnd);
    EXPECT_EQ(deployment::DecipherValue(""), "");
    EXPECT_EQ(deployment::ReadEncipheredValue(PathOf("missing.ini"), "DbType"), "");
}

} // namespace
