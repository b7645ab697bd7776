// Signs a main program for publication through the data service's Component folder.
//   velm_sign_update keygen <private key file>           new key pair: the private key into the file (mode
//                                                        0600), the public key printed for UpdatePublicKey
//   velm_sign_update public-key <private key file>       prints the public key of a private key
//   velm_sign_update sign <private key file> <program> <signed file>
// The signed file is the program followed by its Ed25519 signature and "VELMSIG1"; it replaces an
// existing signed file in one rename.
#include "net/channel/CDataChannel.h"
#include "net/update/UpdateImage.h"
#include "platform/sys/files/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

// A program larger than a client takes as one reply could never be offered.
constexpr std::size_t kLargestProgram = CDataChannel::kDefaultMaxReply;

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
    const std::optional<std::string> bytes = sys::ReadFileBytes(programPath, kLargestProgram);
    if (!bytes || bytes->empty()) {
        std::fprintf(stderr, "cannot read %s\n", programPath);
        return 1;
    }
    const update::Bytes program(bytes->begin(), bytes->end());
    if (update::VersionOfImage(program).empty()) {
        std::fprintf(stderr, "%s carries no version stamp: clients would never take it\n", programPath);
        return 1;
    }
    const std::optional<update::Bytes> image = update::SignImage(program, *key);
    if (!image) {
        std::fprintf(stderr, "cannot sign %s\n", programPath);
        return 1;
    }
    // The signed file is written beside its place and renamed into it when whole: the data service may
    // be offering the old one at this moment, and must never offer half a program.
    errno = 0;
    if (!sys::ReplaceFileBytes(outputPath, std::string(image->begin(), image->end()))) {
        std::fprintf(stderr, "cannot write %s%s%s\n", outputPath, errno != 0 ? ": " : "",
                     errno != 0 ? std::strerror(errno) : "");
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
