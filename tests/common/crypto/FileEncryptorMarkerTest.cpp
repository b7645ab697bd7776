#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain file whose bytes happen to hold the marker where an encrypted file keeps it cannot be told
// from an encrypted one: it is refused and left as it is, and it decrypts to nothing either.
TEST(WholeFileCipher, APlainFileThatCarriesTheMarkerByChanceIsRefusedUntouched) {
    std::string marker = crypto::BuiltInSecret(crypto::Secret::FileMarker);
    const std::string material = crypto::BuiltInSecret(crypto::Secret::FileKeyMaterial);
    for (std::size_t k = 0; k < marker.size(); ++k) {
        marker[k] = static_cast<char>(marker[k] ^ material[k]);
    }
    std::string plain(2048, 'p');
    plain.replace(CFileEncryptor::kMarkerOffset, marker.size(), marker);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("velm_marker_" + std::to_string(::getpid()) + ".bin")).string();
    std::ofstream(path, std::ios::binary) << plain;
    EXPECT_EQ(Encrypt_FileEncrypt(path, "fuzz"), "文件已经加密！");
    EXPECT_EQ(ReadAll(path), plain);
    EXPECT_FALSE(Encrypt_FileDecrypt(path, "fuzz").empty());
    EXPECT_EQ(ReadAll(path), plain);
    std::filesystem::remove(path);
}

} // namespace
