/*
 * Turns a typed password into the cipher text to store, giving nothing when encryption fails or
 * changes nothing.
 */
#include "org/persons/PersonPassword.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"

std::optional<std::string> StoredPasswordOf(const std::string& typed) {
    std::optional<std::string> cipher = Encrypt_TextEncrypt(typed, crypto::BuiltInSecret(crypto::Secret::TextKey));
    if (!cipher || *cipher == typed) {
        return std::nullopt;
    }
    return cipher;
}
