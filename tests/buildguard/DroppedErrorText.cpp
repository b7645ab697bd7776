// Must not build: a call that answers its failure as a text is read by no one, so a file left ciphered would be
// opened as if it were plain.
#include "common/crypto/CFileEncryptor.h"

void DecipherWithoutLooking(const std::string& path) {
    Encrypt_FileDecrypt(path, "password");
}
