#pragma once

#include <optional>
#include <string>
#include <string_view>

// The programs' road to the encryption library's text cipher, used for every stored password. The
// library (libBrelCrypt.so in the program folder) is loaded by absolute path at the first call and kept for
// the process; a file put in its place (or a folder set) is loaded at the next call. Calls run one at a
// time. Texts and keys are UTF-8 here and GBK inside the library.
//
// Encrypt_TextEncrypt gives the encrypted form, or the text itself when it is already encrypted;
// Encrypt_TextDecrypt gives the plain form, or the text itself when it is not encrypted. Every failure
// (library missing or unusable, the library refusing an empty text or key or a wrong key, a text GBK
// cannot hold) gives nullopt, and EncryptLibraryError says why: an empty text is never a cipher text.
std::optional<std::string> Encrypt_TextEncrypt(std::string_view text, std::string_view key);
std::optional<std::string> Encrypt_TextDecrypt(std::string_view text, std::string_view key);

namespace crypto {

inline constexpr char kEncryptLibraryFileName[] = "libBrelCrypt.so";

// The folder the library is loaded from: the program's own folder unless set (tests); "" restores it.
void SetEncryptLibraryFolder(std::string folder);
std::string EncryptLibraryPath();

// Why the last call of this thread failed.
const std::string& EncryptLibraryError();

} // namespace crypto
