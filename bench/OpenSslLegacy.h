#pragma once

// OpenSSL's RC4 and Blowfish live in its legacy provider: load it beside the default one for the run.
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>

inline void LoadOpenSslLegacyProvider() {
    static const bool loaded = [] {
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr && OSSL_PROVIDER_load(nullptr, "default") != nullptr;
    }();
    if (!loaded) {
        std::fprintf(stderr, "OpenSSL's legacy provider cannot be loaded\n");
        std::exit(1);
    }
}

// One EVP cipher pass over a buffer in place; returns false on any error.
inline bool OpenSslCipher(const EVP_CIPHER* cipher, const unsigned char* key, int keyLength, unsigned char* bytes,
                          int length) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int out = 0;
    bool ok = ctx != nullptr && EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_key_length(ctx, keyLength) == 1 &&
              EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nullptr) == 1 && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_EncryptUpdate(ctx, bytes, &out, bytes, length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && out == length;
}
