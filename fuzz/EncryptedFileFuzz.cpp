// Feeds arbitrary file bytes to the readers of both encrypted-file formats: the whole-file cipher's
// header (marker, password field) and the encryption library's header (marker, password block). The
// first byte picks the road: the bytes as they are, or the bytes encrypted by the cipher itself and then
// damaged at places the input chooses. A file that was encrypted and left whole must decrypt to itself.
// A plain file that carries the whole-file cipher's marker by chance is rightly refused as encrypted
// already. The work file is removed after every input and when the run ends.
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/CFileEncryptor.h"
#include "crypt/CFileCipher.h"
#include "platform/ui/core/MessageBox.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kPassword[] = "fuzz";

void RemoveFuzzFile();

const std::string& FuzzFile() {
    static const std::string path = [] {
        std::atexit(RemoveFuzzFile);
        return (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) + "/velm-fuzz-" +
               std::to_string(getpid()) + ".bin";
    }();
    return path;
}

void RemoveFuzzFile() {
    unlink(FuzzFile().c_str());
}

struct RemoveAfterInput {
    ~RemoveAfterInput() { RemoveFuzzFile(); }
};

// Whether the plain bytes hold the whole-file cipher's marker where an encrypted file keeps it.
bool CarriesWholeFileMarker(const std::string& plain) {
    std::string marker = crypto::BuiltInSecret(crypto::Secret::FileMarker);
    const std::string material = crypto::BuiltInSecret(crypto::Secret::FileKeyMaterial);
    for (std::size_t k = 0; k < marker.size(); ++k) {
        marker[k] = static_cast<char>(marker[k] ^ material[k]);
    }
    return plain.size() >= CFileEncryptor::kHeaderLength &&
           plain.compare(CFileEncryptor::kMarkerOffset, marker.size(), marker) == 0;
}

void WriteFile(const std::string& bytes) {
    std::ofstream(FuzzFile(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile() {
    std::ifstream in(FuzzFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool LibraryCipher(bool encrypt) {
    CFileCipher cipher;
    if (!cipher.Init()) {
        return false;
    }
    encrypt ? cipher.EncryptFile(FuzzFile(), kPassword) : cipher.DecryptFile(FuzzFile(), kPassword);
    cipher.Close();
    return cipher.Succeeded();
}

// Flips the bytes at the offsets the damage list names; true when any landed inside the file.
bool Damage(std::string& file, const std::string& damage) {
    bool damaged = false;
    for (std::size_t i = 0; i + 2 < damage.size() && !file.empty(); i += 3) {
        const std::size_t at =
            (static_cast<std::uint8_t>(damage[i]) << 8 | static_cast<std::uint8_t>(damage[i + 1])) % file.size();
        const char flip = static_cast<char>(damage[i + 2] | 1);
        file[at] = static_cast<char>(file[at] ^ flip);
        damaged = true;
    }
    return damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    ui::MessageCollector quiet;
    const RemoveAfterInput cleanup;
    const std::uint8_t road = data[0];
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (road % 2 == 0) {
        WriteFile(input);
        // Refusing damaged bytes is one of the answers under test.
        (void)Encrypt_FileDecrypt(FuzzFile(), kPassword);
        IsEncryptedFile(FuzzFile());
        WriteFile(input);
        LibraryCipher(false);
        return 0;
    }

    // The first 32 bytes of the input say where to damage the encrypted file; the rest is the plain file.
    const std::string damage = input.substr(0, std::min<std::size_t>(32, input.size()));
    std::string plain = input.size() > 32 ? input.substr(32) : std::string();
    if (road & 2) {
        plain.resize(std::max<std::size_t>(plain.size(), 1025), 'p'); // long enough for the whole-file cipher
        WriteFile(plain);
        const std::string refusal = Encrypt_FileEncrypt(FuzzFile(), kPassword);
        if (!refusal.empty()) {
            if (CarriesWholeFileMarker(plain) && ReadFile() == plain) {
                return 0;
            }
            __builtin_trap();
        }
        std::string encrypted = ReadFile();
        const bool damaged = (road & 4) && Damage(encrypted, damage);
        WriteFile(encrypted);
        const std::string message = Encrypt_FileDecrypt(FuzzFile(), kPassword);
        if (!damaged && (!message.empty() || ReadFile() != plain)) {
            __builtin_trap();
        }
    } else {
        WriteFile(plain);
        if (!LibraryCipher(true)) {
            __builtin_trap();
        }
        std::string encrypted = ReadFile();
        const bool damaged = (road & 4) && Damage(encrypted, damage);
        WriteFile(encrypted);
        const bool decrypted = LibraryCipher(false);
        if (!damaged && (!decrypted || ReadFile() != plain)) {
            __builtin_trap();
        }
    }
    return 0;
}
