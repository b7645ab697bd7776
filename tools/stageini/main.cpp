// Writes the VELM.ini of a program folder as the installer writes it: for the local Access mode, or with
// --network for the network mode through the data service; --edition N writes the edition (AppType) N.
//   velm_stage_ini [--network] [--edition N] <VELM.ini>

#include "common/codec/CBase64Codec.h"
#include "common/ini/DeploymentSettings.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    bool network = false;
    const char* edition = nullptr;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--network") == 0) {
            network = true;
        } else if (std::strcmp(argv[i], "--edition") == 0 && i + 1 < argc) {
            edition = argv[++i];
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: %s [--network] [--edition N] <VELM.ini>\n", argv[0]);
        return 2;
    }
    CBase64Codec::SetProgramAlphabetEnd(CBase64Codec::kUnderscoreEnd);
    deployment::Settings settings;
    if (network) {
        settings.strDbAccessType = "DbSocket";
    }
    if (edition != nullptr) {
        settings.strAppType = edition;
    }
    std::string error;
    if (!deployment::WriteSettingsFile(path, settings, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
