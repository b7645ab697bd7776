/*
 * Turns deployment settings into an INI file and back, with some values enciphered. Writing builds
 * the whole document in memory from a stub, then replaces the file; reading goes through CFuncIni
 * and deciphers where the caller asks for it. Which keys are enciphered is fixed in the table of
 * WriteSettingsFile, so readers must choose the matching function.
 */
#include "common/ini/DeploymentSettings.h"

#include "common/codec/CBase64Codec.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/ini/CFuncIni.h"
#include "common/ini/IniDocument.h"
#include "platform/sys/files/ReplacementFile.h"

#include <algorithm>

namespace deployment {
namespace {

// AppType and DbType already stand here, so SetValue replaces them in place; the other keys are
// appended in table order.
constexpr const char* kStub = "[Settings]\r\nAppType=0\r\nDbType=0\r\n";
constexpr char kStoredAlphabetEnd = '_';

std::string Key() {
    return crypto::BuiltInSecret(crypto::Secret::TextKey);
}

} // namespace

std::string EncipherValue(std::string_view value) {
    std::string text = BlowfishEncryptText(value, Key());
    // Just the 64th character differs between the codec's alphabet and the stored one.
    std::replace(text.begin(), text.end(), CBase64Codec::ProgramAlphabetEnd(), kStoredAlphabetEnd);
    return text;
}

std::string DecipherValue(std::string_view stored) {
    // The program's own codec reads its own 64th character; both spellings mean the same value.
    std::string text(stored);
    const char own = CBase64Codec::ProgramAlphabetEnd();
    std::replace(text.begin(), text.end(), CBase64Codec::kUnderscoreEnd, own);
    std::replace(text.begin(), text.end(), CBase64Codec::kSlashEnd, own);
    return BlowfishDecryptText(text, Key());
}

std::string ReadEncipheredValue(const std::string& path, std::string_view key) {
    return DecipherValue(CFuncIni::ReadIniValue(path, kSection, key));
}

std::string ReadPlainValue(const std::string& path, std::string_view key) {
    return CFuncIni::ReadIniValue(path, kSection, key);
}

bool WriteSettingsFile(const std::string& path, const Settings& settings, std::string& error) {
    const struct {
        const char* key;
        // Refers into the caller's settings, without a copy.
        const std::string& value;
        bool enciphered;
    } values[] = {
        {kAppType, settings.strAppType, true},
        {kDbType, settings.strDbType, true},
        {kAccessDbName, settings.strAccessDbName, false},
        {kExeFileName, settings.strExeFileName, false},
        {kDbAccessType, settings.strDbAccessType, true},
        {kAppUser, settings.strAppUser, true},
    };
    IniDocument document{std::string(kStub)};
    for (const auto& v : values) {
        const std::string text = v.enciphered ? EncipherValue(v.value) : v.value;
        // An empty text stops the write, since EncipherValue reports failure that way; an empty
        // plain value is refused too.
        if (text.empty() || !document.SetValue(kSection, v.key, text)) {
            error = std::string("cannot store ") + v.key;
            return false;
        }
    }
    sys::ReplacementFile file(path);
    // The chain stops at the first failure, so Commit runs only after a complete write.
    if (!file.Open() || !file.Write(document.Bytes().data(), document.Bytes().size()) || !file.Commit()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace deployment
