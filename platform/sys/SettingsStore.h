#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QSettings;
class QString;

namespace sys {

// The per-user settings of one program key, in place of the registry: one INI file per key under the
// user's XDG config folder, sections and value names exactly as the program names them. Integers are
// stored as decimal text; a value that is missing or not a number reads as the caller's default.
class SettingsStore {
public:
    explicit SettingsStore(std::string filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // "<XDG config folder>/<company>/<application>.conf", the file of the key Software\<company>\<application>.
    static std::string PathForProgramKey(std::string_view company, std::string_view application);

    const std::string& FilePath() const { return m_filePath; }

    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {}) const;
    bool HasEntry(std::string_view section, std::string_view entry) const;

    // True once the value is on disk. A write waits for the disk, so a window thread hands it to a worker:
    // a write may run on any thread while the window thread reads the store.
    [[nodiscard]] bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
    [[nodiscard]] bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

    // For the tests: runs on the writing thread before each write goes to the disk (a slow disk).
    static void SetBeforeWriteSeam(std::function<void()> seam);

private:
    [[nodiscard]] bool Write(const QString& key, const QString& value);

    std::string m_filePath;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace sys
