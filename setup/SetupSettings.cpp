/*
 * Reads and writes named values in one section of the main program's settings file. Reads go
 * straight to the store, while each write first takes on the identity of the user the locations
 * name. The constructors without locations leave them at their defaults.
 */
#include "setup/SetupSettings.h"

namespace setup {
namespace {

constexpr const char* kProgramKey = "VELM";

} // namespace

SetupSettings::SetupSettings() : m_store(sys::SettingsStore::PathForProgramKey(kProgramKey, kProgramKey)) {}

SetupSettings::SetupSettings(std::string filePath) : m_store(std::move(filePath)) {}

SetupSettings::SetupSettings(std::string filePath, const InstallLocations& where)
    : m_store(std::move(filePath)), m_where(where) {}

std::string SetupSettings::FileFor(const InstallLocations& where) {
    if (where.WritesForOwner()) {
        // With the owner's home at /home/u this gives /home/u/.config/VELM/VELM.conf.
        return where.ownerHome + "/.config/" + kProgramKey + "/" + kProgramKey + ".conf";
    }
    return sys::SettingsStore::PathForProgramKey(kProgramKey, kProgramKey);
}

int SetupSettings::GetInt(const char* name, int defaultValue) const {
    return m_store.GetProfileInt(kSettingsSection, name, defaultValue);
}

std::string SetupSettings::GetString(const char* name) const {
    return m_store.GetProfileString(kSettingsSection, name);
}

bool SetupSettings::SetInt(const char* name, int value) {
    // Kept as a named local so that it lives until the write has returned. If the identity is not
    // taken, nothing is written and the result is false.
    const OwnerIdentity owner(m_where);
    return owner.Taken() && m_store.WriteProfileInt(kSettingsSection, name, value);
}

bool SetupSettings::SetString(const char* name, const std::string& value) {
    const OwnerIdentity owner(m_where);
    return owner.Taken() && m_store.WriteProfileString(kSettingsSection, name, value);
}

} // namespace setup
