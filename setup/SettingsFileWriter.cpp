#include "setup/SettingsFileWriter.h"

#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/file/FileBytes.h"
#include "common/ini/IniDocument.h"

#include <algorithm>

namespace setup {
namespace {

// The stored form of an enciphered value: Base64 with "_" in place of "/".
std::string Encipher(const std::string& value) {
    std::string text = BlowfishEncryptText(value, crypto::BuiltInSecret(crypto::Secret::TextKey));
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

} // namespace

bool WriteInstalledSettings(const std::string& iniPath, int edition, std::string& error) {
    const struct {
        const char* name;
        std::string value;
        bool enciphered;
    } values[] = {
        {"AppType", std::to_string(edition), true}, {"DbType", "Access", true},
        {"AccessDbName", "TORVANData.db", false},   {"ExeFileName", "VELM", false},
        {"DbAccessType", "DbConnector", true},      {"AppUser", "AdminUser", true},
    };
    // The values go into the stub as the value writer would write them one by one; the file is then
    // written once.
    IniDocument document{std::string(kSettingsStub)};
    for (const auto& v : values) {
        const std::string text = v.enciphered ? Encipher(v.value) : v.value;
        if (text.empty() || !document.SetValue("Settings", v.name, text)) {
            error = std::string("无法写入") + v.name;
            return false;
        }
    }
    if (!ReplaceFileBytes(iniPath, document.Bytes())) {
        error = "无法写入" + iniPath;
        return false;
    }
    return true;
}

} // namespace setup
