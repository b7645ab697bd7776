/*
 * Wraps the text and file ciphers in C functions that return 1 for success or yes and 0 otherwise.
 * Text results are kept in one static string per direction, so encrypting leaves the last
 * decrypted text alone. Each file call uses a cipher object of its own and finishes the whole pass
 * before returning.
 */
#include "crypt/exports/BrelCrypt.h"

#include "crypt/CFileCipher.h"
#include "crypt/CTextCipher.h"

#include <string>
#include <string_view>

namespace {

// One result text per text export, living as long as the library is loaded.
std::string g_encryptResult;
std::string g_decryptResult;

// A null pointer becomes an empty view, because building a string_view from null is undefined.
std::string_view View(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

int RunFileCipher(const char* path, const char* password, bool encrypt) {
    if (path == nullptr) {
        return 0;
    }
    CFileCipher cipher;
    if (!cipher.Init()) {
        return 0;
    }
    if (encrypt) {
        cipher.EncryptFile(path, View(password));
    } else {
        cipher.DecryptFile(path, View(password));
    }
    // Close comes before the question because committing the file can still fail.
    cipher.Close();
    return cipher.Succeeded() ? 1 : 0;
}

int Report(std::string produced, std::string& store, char** result) {
    // On failure neither the stored text nor *result is touched, so a pointer from an earlier call
    // stays good.
    if (produced.empty()) {
        return 0;
    }
    store = std::move(produced);
    if (result != nullptr) {
        *result = store.data();
    }
    return 1;
}

} // namespace

extern "C" {

int nBrelCrypt = 0;

int fnBrelCrypt(void) {
    return 42;
}

int Text_Encrypt(const char* text, char** result, const char* key) {
    return Report(CTextCipher().Encrypt(View(text), View(key)), g_encryptResult, result);
}

int Text_Decrypt(const char* text, char** result, const char* key) {
    return Report(CTextCipher().Decrypt(View(text), View(key)), g_decryptResult, result);
}

int Text_IsEncrypted(const char* text) {
    return CTextCipher().IsEncrypted(View(text)) ? 1 : 0;
}

int File_Encrypt(const char* path, const char* password) {
    return RunFileCipher(path, password, true);
}

int File_Decrypt(const char* path, const char* password) {
    return RunFileCipher(path, password, false);
}

int File_IsEncrypted(const char* path) {
    // && binds tighter than ?:, so a null path gives 0.
    return path != nullptr && IsEncryptedFile(path) ? 1 : 0;
}

} // extern "C"

CBrelCrypt::CBrelCrypt() = default;

CBrelCrypt& CBrelCrypt::operator=(const CBrelCrypt&) = default;
