#pragma once

// The exports of libBrelCrypt.so. Texts are GBK. A text export's result points into the library's own
// static text for that export: valid until the next call of the same export or the unloading of the
// library, so callers copy it at once.
#define BRELCRYPT_API __attribute__((visibility("default")))

extern "C" {
BRELCRYPT_API int Text_Encrypt(const char* text, char** result, const char* key);
BRELCRYPT_API int Text_Decrypt(const char* text, char** result, const char* key);
BRELCRYPT_API int Text_IsEncrypted(const char* text);
// Paths are file-system paths as they stand; passwords are GBK.
BRELCRYPT_API int File_Encrypt(const char* path, const char* password);
BRELCRYPT_API int File_Decrypt(const char* path, const char* password);
BRELCRYPT_API int File_IsEncrypted(const char* path);

BRELCRYPT_API int fnBrelCrypt(void);
BRELCRYPT_API extern int nBrelCrypt;
}

// Kept from the library's first template; no program uses it.
class BRELCRYPT_API CBrelCrypt {
public:
    CBrelCrypt();
    CBrelCrypt& operator=(const CBrelCrypt&);
};
