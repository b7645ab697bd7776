// Feeds arbitrary texts to the decrypting side of every text cipher and to both text coders, and checks
// that what the ciphers and coders write they read back.
#include "common/codec/CTextCoder.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/CFuncCrypt.h"
#include "common/crypto/CRc4.h"
#include "crypt/CTextCipher.h"
#include "platform/ui/core/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::MessageCollector quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string key = size > 0 ? input.substr(0, 1 + data[0] % 8) : "k";

    CTextCipher cipher;
    cipher.IsEncrypted(input);
    cipher.Decrypt(input, key);
    cipher.Decrypt(input + CTextCipher::Marker(), key);
    BlowfishDecryptText(input, key);
    Rc4DecryptText(input, key);
    CFuncCrypt::DesDecryptText(input);

    for (int kind : {CTextCoder::kPackedCodec, CTextCoder::kBase64Codec}) {
        CTextCoder(CTextCoder::kDecode, kind, input);
        CTextCoder encoded(CTextCoder::kEncode, kind, input);
        if (CTextCoder(CTextCoder::kDecode, kind, encoded.GetString()).GetString() != input) {
            __builtin_trap();
        }
    }

    // The library's text cipher gives back every GBK text without a zero byte.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    if (!input.empty() && input.find('\0') == std::string::npos && CTextCipher::IsGbkText(bytes, input.size())) {
        if (cipher.Decrypt(cipher.Encrypt(input, key), key) != input) {
            __builtin_trap();
        }
    }
    return 0;
}
