#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

// The registry of classes, in place of HKEY_CLASSES_ROOT: the settings-store file "Classes" of the
// user. A key is a path of names joined by "\" ("CLSID\{...}\InprocServer32"); each key has named values
// and a default value (the name ""). A key with no value of its own keeps an empty default, so that it
// exists.
namespace activex {

class ClassesStore {
public:
    // The user's store.
    ClassesStore();
    // Another file (tests).
    explicit ClassesStore(std::string filePath);
    ~ClassesStore();
    ClassesStore(const ClassesStore&) = delete;
    ClassesStore& operator=(const ClassesStore&) = delete;

    static std::string DefaultPath();
    const std::string& FilePath() const { return m_filePath; }

    bool SetValue(std::string_view key, std::string_view name, std::string_view value);
    // The value, or "" when it is missing.
    std::string Value(std::string_view key, std::string_view name = {}) const;
    bool HasKey(std::string_view key) const;
    // Removes the key with everything below it; false when there was no such key.
    bool DeleteKey(std::string_view key);
    // Every key that holds a value, in the store's order ("CLSID\{...}\InprocServer32").
    std::vector<std::string> Keys() const;
    // True once everything written is on disk.
    bool Flush();

private:
    std::string m_filePath;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace activex
