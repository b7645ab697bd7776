#pragma once

#include <string>
#include <string_view>

// The fixed keys, passwords and markers of the system, in one place. Each has a built-in value that
// every program and every file we ship depends on; a program's settings may override it. The settings
// store calls SetSecretOverride at start-up with the value it holds under SecretSettingName.
namespace crypto {

enum class Secret {
    TextKey,           // key of the library text cipher and of the stored-password cipher
    DatabasePassword,  // password of the data files (whole-file cipher, database connection)
    FileKeyMaterial,   // 77 printable characters from which the whole-file cipher forms its key
    FileMarker,        // 12 printable characters that mark a file carrying the whole-file cipher
    LibraryMarkerText, // 4 printable characters whose encryption marks the encryption library's texts and files
    LibraryKey,        // 8 printable characters: the encryption library's own key
    DesKey,            // 12 letters and digits of the DES text cipher
    CachePassword,     // password of the picture cache database
};

inline constexpr Secret kAllSecrets[] = {Secret::TextKey,    Secret::DatabasePassword,  Secret::FileKeyMaterial,
                                         Secret::FileMarker, Secret::LibraryMarkerText, Secret::LibraryKey,
                                         Secret::DesKey,     Secret::CachePassword};

// The value in force: the override when one was set, else the built-in value.
std::string BuiltInSecret(Secret secret);

// The name of the setting that may override the value.
std::string_view SecretSettingName(Secret secret);

// Replaces the built-in value for this process. A value of the wrong shape (empty, wrong length,
// characters the cipher cannot use) is refused and the value in force stays. The encryption library's
// own secrets (IsHeldByEncryptLibrary) are refused too: libBrelCrypt.so holds its own copy, which no
// setting of a program reaches.
bool SetSecretOverride(Secret secret, std::string_view value);
bool IsHeldByEncryptLibrary(Secret secret);
void ClearSecretOverride(Secret secret);

} // namespace crypto
