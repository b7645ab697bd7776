#include "setup/SettingsFileWriter.h"

#include "common/ini/DeploymentSettings.h"

namespace setup {

bool WriteInstalledSettings(const std::string& iniPath, int edition, std::string& error) {
    // The local Access mode of an administrating workstation; every other value as the file's writer
    // has it.
    deployment::Settings settings;
    settings.strAppType = std::to_string(edition);
    return deployment::WriteSettingsFile(iniPath, settings, error);
}

} // namespace setup
