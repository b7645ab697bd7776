#pragma once

#include "platform/sys/SettingsStore.h"
#include "setup/InstallLocations.h"

#include <string>

// The installer's memory and the main program's settings it sets, all in the main program's own
// settings key (Software\VELM\VELM), section "Settings". Under sudo that is the key of the user who ran
// it, written as that user.
namespace setup {

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kSelect = "m_iSelect";
inline constexpr const char* kFilePath = "m_strFilePath";
inline constexpr const char* kOutlineWJ = "m_bOutlineWJ";
inline constexpr const char* kVELMServer = "m_bVELMServer";
inline constexpr const char* kArchivePageBits = "m_tagXTSZ.iJMXS";
inline constexpr const char* kSocketIP = "m_strSocketIP";

// The archive page's bits for the editions that list electronic archives and penalties.
inline constexpr int kPenaltyListBits = 6;

class SetupSettings {
public:
    // The main program's key of the current user.
    SetupSettings();
    // Another settings file (tests).
    explicit SetupSettings(std::string filePath);
    // The file, written as the user the locations write for.
    SetupSettings(std::string filePath, const InstallLocations& where);

    // The main program's settings file of the user the installation is for: under sudo the one in the
    // home of the user who ran it, else this process's user's.
    static std::string FileFor(const InstallLocations& where);

    int GetInt(const char* name, int defaultValue = 0) const;
    std::string GetString(const char* name) const;
    bool SetInt(const char* name, int value);
    bool SetString(const char* name, const std::string& value);

    const std::string& FilePath() const { return m_store.FilePath(); }

private:
    sys::SettingsStore m_store;
    InstallLocations m_where;
};

} // namespace setup
