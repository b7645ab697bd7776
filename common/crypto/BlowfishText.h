#pragma once

#include <string>
#include <string_view>

// The library text cipher: the text's GBK bytes, zero-padded to a whole number of blocks with at
// least one zero byte, enciphered with Blowfish in ECB mode and written as Base64 with the program's
// alphabet. It carries no check: a wrong key deciphers to arbitrary bytes.
// Texts and keys are UTF-8; a text or key that GBK cannot hold gives the empty result.
std::string BlowfishEncryptText(std::string_view text, std::string_view key);
std::string BlowfishDecryptText(std::string_view text, std::string_view key);
