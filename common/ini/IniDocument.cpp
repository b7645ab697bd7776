/*
 * Keeps an INI file as its original GBK bytes, plus a table of lines with byte offsets and decoded
 * names and values. Lookups go through the table; SetValue edits the bytes at those offsets and
 * then calls Parse to rebuild the table. Comments, blank lines and spacing outside the edited line
 * thus survive unchanged. Texts come in and go out as UTF-8, and conversion to GBK happens in
 * SetValue.
 */
#include "common/ini/IniDocument.h"

#include "platform/text/Gbk.h"

namespace {

// 0x1A counts as a blank, so a line holding nothing else is an empty line and not a key.
constexpr std::string_view kBlanks = " \t\r\n\v\f\x1A";

// The result is a view into the argument, which must outlive it.
std::string_view Trim(std::string_view s) {
    std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Folds ASCII letters alone, whatever the locale; other characters must match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Removes one matching outer pair: "a b" in quotes loses them, while a single quote mark or a
// mixed pair stays.
std::string StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool HasLineBreakOrZero(std::string_view s) {
    // The explicit length 3 brings the zero into the set; without it the text would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniDocument::IniDocument(std::string gbkBytes) : m_bytes(std::move(gbkBytes)) {
    Parse();
}

// Offsets for "A=1\r\nB=2": the first line has begin 0, end 3, next 5, the second begin 5, end 8,
// next 8. The end leaves out the line break and next includes it.
void IniDocument::Parse() {
    m_lines.clear();
    std::size_t pos = 0;
    while (pos < m_bytes.size()) {
        Line line;
        line.begin = pos;
        std::size_t newline = m_bytes.find('\n', pos);
        line.next = newline == std::string::npos ? m_bytes.size() : newline + 1;
        line.end = newline == std::string::npos ? m_bytes.size() : newline;
        if (line.end > line.begin && m_bytes[line.end - 1] == '\r') {
            --line.end;
        }
        pos = line.next;

        // Names are judged on the decoded text: a GBK trail byte can look like "[" or "]".
        std::string decoded = text::GbkToUtf8Lossy(std::string_view(m_bytes).substr(line.begin, line.end - line.begin));
        std::string_view content = Trim(decoded);
        if (content.empty()) {
            line.kind = Kind::Other;
        } else if (content.front() == ';') {
            line.kind = Kind::Comment;
        } else if (std::size_t close = content.rfind(']'); content.front() == '[' && close != std::string_view::npos) {
            line.kind = Kind::Section;
            // The last "]" closes the name and text behind it is ignored; a "[" with no "]" falls
            // through to the key case.
            line.name = Trim(content.substr(1, close - 1));
        } else {
            line.kind = Kind::Key;
            // The first "=" splits the line, so "a=b=c" has the value "b=c". A line without one is
            // still of kind Key, but lookups skip it.
            std::size_t equals = content.find('=');
            line.hasEquals = equals != std::string_view::npos;
            line.name = Trim(content.substr(0, equals));
            if (line.hasEquals) {
                line.value = Trim(content.substr(equals + 1));
            }
        }
        m_lines.push_back(std::move(line));
    }
}

// With duplicate sections the first one wins, for reading and for writing.
std::size_t IniDocument::FindSection(std::string_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, section)) {
            return i;
        }
    }
    return std::string::npos;
}

// The index one past the section's last line, which is the next header or the end of the table.
std::size_t IniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section) {
        ++i;
    }
    return i;
}

// No value means the section or key is missing; a key with nothing behind "=" gives an empty
// string. The first of duplicate keys counts.
std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
    std::size_t header = FindSection(section);
    if (header == std::string::npos) {
        return std::nullopt;
    }
    key = Trim(key);
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Key && line.hasEquals && SameName(line.name, key)) {
            return StripQuotes(line.value);
        }
    }
    return std::nullopt;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section) {
            names.push_back(line.name);
        }
    }
    return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    std::size_t header = FindSection(section);
    if (header != std::string::npos) {
        for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
            if (m_lines[i].kind == Kind::Key && m_lines[i].hasEquals) {
                names.push_back(m_lines[i].name);
            }
        }
    }
    return names;
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
    std::vector<std::string> lines;
    std::size_t header = FindSection(section);
    if (header != std::string::npos) {
        for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
            const Line& line = m_lines[i];
            if (line.kind == Kind::Key) {
                // The text is rebuilt from the trimmed parts, and quotes around the value are
                // kept, unlike in Value.
                lines.push_back(line.hasEquals ? line.name + "=" + line.value : line.name);
            }
        }
    }
    return lines;
}

// New lines follow the file's first line break; a file without any gets CR LF.
std::string IniDocument::LineBreak() const {
    std::size_t newline = m_bytes.find('\n');
    if (newline == std::string::npos) {
        return "\r\n";
    }
    return (newline > 0 && m_bytes[newline - 1] == '\r') ? "\r\n" : "\n";
}

// All checks and conversions come before the first edit, so false leaves the document unchanged. A
// line break in any text would otherwise add lines of its own.
bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreakOrZero(section) || HasLineBreakOrZero(key) || HasLineBreakOrZero(value)) {
        return false;
    }
    section = Trim(section);
    key = Trim(key);
    // Such a key would be read back as a different key, a comment or a section header.
    if (key.find('=') != std::string_view::npos || (!key.empty() && (key.front() == ';' || key.front() == '['))) {
        return false;
    }
    auto gbkValue = text::Utf8ToGbk(value);
    auto gbkSection = text::Utf8ToGbk(section);
    auto gbkKey = text::Utf8ToGbk(key);
    if (!gbkValue || !gbkSection || !gbkKey) {
        return false;
    }
    const std::string lineBreak = LineBreak();

    std::size_t header = FindSection(section);
    if (header == std::string::npos) {
        std::string added;
        // Without this break the new header would be glued to the file's last line.
        if (!m_bytes.empty() && m_bytes.back() != '\n') {
            added += lineBreak;
        }
        added += "[" + *gbkSection + "]" + lineBreak + *gbkKey + "=" + *gbkValue + lineBreak;
        m_bytes += added;
        Parse();
        return true;
    }

    std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Key && line.hasEquals && SameName(line.name, key)) {
            // The key keeps the spelling it has in the file.
            auto gbkName = text::Utf8ToGbk(line.name);
            std::string replaced = gbkName.value_or(*gbkKey) + "=" + *gbkValue;
            // Replaces up to the line's end, so its own line break stays. The line reference is
            // dead once Parse has run, hence the return at once.
            m_bytes.replace(line.begin, line.end - line.begin, replaced);
            Parse();
            return true;
        }
    }

    // A new key goes behind the last line of the section that is not blank.
    std::size_t last = header;
    // Starting from the header covers a section without lines. Comments count as content, while
    // blank lines before the next section stay behind the new key.
    for (std::size_t i = header + 1; i < end; ++i) {
        if (m_lines[i].kind != Kind::Other) {
            last = i;
        }
    }
    const Line& after = m_lines[last];
    std::string inserted = *gbkKey + "=" + *gbkValue + lineBreak;
    if (after.next == 0 || m_bytes[after.next - 1] != '\n') {
        inserted = lineBreak + inserted; // the last line of the file had no line break
    }
    // When the file ends in "[A]" with no break, adding k with value 1 gives "[A]", a break, "k=1"
    // and a break.
    m_bytes.insert(after.next, inserted);
    Parse();
    return true;
}
