// Builds the empty system database at build time:
//   velm_make_empty_db <database file> <folder of libBrelCrypt.so>
// The admin password goes through the encryption library, like every stored password. The file is
// made beside the target and renamed over it only when complete.
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "forms/schema/EmptyDatabase.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <database file> <folder of %s>\n", argv[0], crypto::kEncryptLibraryFileName);
        return 2;
    }
    const std::filesystem::path target = argv[1];
    crypto::SetEncryptLibraryFolder(argv[2]);
    const std::optional<std::string> password =
        Encrypt_TextEncrypt(schema::kAdminInitialPassword, crypto::BuiltInSecret(crypto::Secret::TextKey));
    if (!password || password->empty()) {
        std::fprintf(stderr, "cannot encrypt the initial password: %s\n", crypto::EncryptLibraryError().c_str());
        return 1;
    }
    const std::filesystem::path partial = target.string() + ".partial";
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    std::string error;
    if (!schema::CreateEmptyDatabase(partial.string(), *password, error)) {
        std::fprintf(stderr, "cannot build %s: %s\n", target.c_str(), error.c_str());
        std::filesystem::remove(partial, ec);
        return 1;
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::fprintf(stderr, "cannot place %s: %s\n", target.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
