#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of an INI file read and edited by the Windows profile rules: section and key names are
// compared without regard to ASCII case; names and values are trimmed of blanks; a value in matching
// quotes loses them when read; lines starting with ";" are comments; the first section or key of a
// name is the one that counts. The file is GBK; names and values in and out are UTF-8. An edit
// replaces or inserts one line and keeps every other byte of the file as it was.
class IniDocument {
public:
    explicit IniDocument(std::string gbkBytes);

    const std::string& Bytes() const { return m_bytes; }

    // The value of a key with "=", nullopt when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Every section header in file order.
    std::vector<std::string> SectionNames() const;
    // The names of the keys with "=" of the first section of the name.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // Every key line of the section as "key=value" (a line without "=" as it stands), comments and
    // blank lines left out.
    std::vector<std::string> SectionLines(std::string_view section) const;

    // Sets the value in place, adds the key behind the section's last line, or adds the section at
    // the end. False, with nothing changed, for a text GBK cannot hold and for names or values that
    // would change the file's structure (line breaks, a key with "=" or starting with ";" or "[").
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

private:
    enum class Kind { Other, Comment, Section, Key };
    struct Line {
        std::size_t begin = 0; // byte range of the line in m_bytes, its line break excluded
        std::size_t end = 0;
        std::size_t next = 0; // start of the following line
        Kind kind = Kind::Other;
        std::string name;  // section or key name, trimmed, UTF-8
        std::string value; // raw trimmed value, UTF-8
        bool hasEquals = false;
    };

    void Parse();
    // Index of the first header of the section, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section that starts at the header index.
    std::size_t SectionEnd(std::size_t header) const;
    std::string LineBreak() const;

    std::string m_bytes;
    std::vector<Line> m_lines;
};
