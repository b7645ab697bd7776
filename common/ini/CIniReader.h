#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads and writes the values of one INI file (GBK, Windows profile rules, see IniDocument). Each call
// reads the file afresh; a missing or unreadable file reads as empty. The lists are owned by the
// reader and stay valid until the next call that fills them or the reader's end.
class CIniReader {
public:
    explicit CIniReader(std::string path);

    void SetPath(std::string path);
    const std::string& GetPath() const { return m_path; }

    // The value, cut to 254 GBK bytes without splitting a character; "" when missing.
    std::string ReadString(std::string_view key, std::string_view section);
    // Creates the file, the section and the key as needed; the file is replaced as a whole only once
    // the new content is safely on disk.
    [[nodiscard]] bool WriteString(std::string_view value, std::string_view key, std::string_view section);
    // True when the section holds at least one key.
    bool SectionExists(std::string_view section);
    const std::vector<std::string>& GetSectionNames();
    // One text per key line of the section: key, "=", value.
    const std::vector<std::string>& GetSectionKeys(std::string_view section);

    // What the last call answered: a count of GBK bytes, or 1 or 0 for a write.
    int GetLastResult() const { return m_lastResult; }

private:
    std::vector<std::string> m_keys;
    std::vector<std::string> m_sectionNames;
    int m_lastResult = 0;
    std::string m_path;
};
