// Signs a main program for publication through the data service's Component folder.
//   velm_sign_update keygen <private key file>           new key pair: the private key into the file (mode
//                                                        0600), the public key printed for UpdatePublicKey
//   velm_sign_update public-key <private key file>       prints the public key of a private key
//   velm_sign_update sign <private key file> <program> <signed file>
// The signed file is the program followed by its Ed25519 signature and "VELMSIG1".
#include "net/update/UpdateImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velm_sign_update keygen <private key file>\n"
                         "       velm_sign_update public-key <private key file>\n"
                         "       velm_sign_update sign <private key file> <program> <signed file>\n");
    return 2;
}

std::optional<update::PrivateKey> ReadPrivateKey(const char* path) {
    std::ifstream in(path);
    std::string text;
    in >> text;
    return update::ParsePrivateKey(text);
}

int KeyGen(const char* path) {
    const std::optional<update::KeyPair> pair = update::GenerateKeyPair();
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (!pair || fd < 0) {
        std::fprintf(stderr, "cannot make a key into %s (it must not exist yet)\n", path);
        if (fd >= 0) {
            ::close(fd);
        }
        return 1;
    }
    const std::string text = update::ToHex(pair->privateKey) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::printf("%s\n", update::ToHex(pair->publicKey).c_str());
    return 0;
}

int PublicKey(const char* path) {
    const std::optional<update::PrivateKey> key = ReadPrivateKey(path);
    const std::optional<update::PublicKey> publicKey = key ? update::PublicKeyOf(*key) : std::nullopt;
    if (!publicKey) {
        std::fprintf(stderr, "%s holds no private key\n", path);
        return 1;
    }
    std::printf("%s\n", update::ToHex(*publicKey).c_str());
    return 0;
}

int Sign(const char* keyPath, const char* programPath, const char* outputPath) {
    const std::optional<update::PrivateKey> key = ReadPrivateKey(keyPath);
    if (!key) {
        std::fprintf(stderr, "%s holds no private key\n", keyPath);
        return 1;
    }
    std::ifstream in(programPath, std::ios::binary);
    const update::Bytes program((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() || program.empty()) {
        std::fprintf(stderr, "cannot read %s\n", programPath);
        return 1;
    }
    if (update::VersionOfImage(program).empty()) {
        std::fprintf(stderr, "%s carries no version stamp: clients would never take it\n", programPath);
        return 1;
    }
    const std::optional<update::Bytes> image = update::SignImage(program, *key);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    if (!image ||
        !out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()))) {
        std::fprintf(stderr, "cannot write %s\n", outputPath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "keygen") == 0) {
        return KeyGen(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "public-key") == 0) {
        return PublicKey(argv[2]);
    }
    if (argc == 5 && std::strcmp(argv[1], "sign") == 0) {
        return Sign(argv[2], argv[3], argv[4]);
    }
    return Usage();
}
