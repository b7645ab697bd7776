// Writes the VELM.ini of the staged program folder as the installer writes it for the local Access mode:
// the stub section, then each value with the installer's value writer, the four that the programs check
// enciphered with the library text cipher under the text key and written in Base64 with "_".

#include "common/codec/CBase64Codec.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/ini/CFuncIni.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <VELM.ini>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kUnderscoreEnd);
    {
        std::ofstream stub(path, std::ios::binary | std::ios::trunc);
        stub << "[Settings]\r\nAppType=0\r\nDbType=0\r\n";
        if (!stub) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string key = crypto::BuiltInSecret(crypto::Secret::TextKey);
    const struct {
        const char* name;
        const char* value;
        bool enciphered;
    } values[] = {
        {"AppType", "0", true},
        {"DbType", "Access", true},
        {"AccessDbName", "TORVANData.db", false},
        {"ExeFileName", "VELM", false},
        {"DbAccessType", "DbConnector", true},
        {"AppUser", "AdminUser", true},
    };
    for (const auto& v : values) {
        const std::string text = v.enciphered ? BlowfishEncryptText(v.value, key) : std::string(v.value);
        if (text.empty() || !CFuncIni::WriteIniValue(path, "Settings", v.name, text)) {
            std::fprintf(stderr, "cannot write %s to %s\n", v.name, path.c_str());
            return 1;
        }
    }
    return 0;
}
