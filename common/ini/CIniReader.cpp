#include "common/ini/CIniReader.h"

#include "common/ini/IniDocument.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/text/Gbk.h"

#include <unistd.h>

#include <algorithm>

namespace {

// The fixed buffers, in bytes with the terminating zero, through which the values and lists pass.
constexpr std::size_t kValueBuffer = 255;
constexpr std::size_t kKeyNamesBuffer = 90;
constexpr std::size_t kListBuffer = 2000;
// Larger files are no settings file of ours.
constexpr std::size_t kLargestFile = 16 * 1024 * 1024;

IniDocument Load(const std::string& path) {
    return IniDocument(sys::ReadFileBytes(path, kLargestFile).value_or(std::string()));
}

// Passes a list through a buffer of zero-terminated entries ending in a second zero: entries that do
// not fit are left out, the one that reaches the end is cut. Answers the bytes used before the end.
int FitList(std::vector<std::string>& entries, std::size_t bufferSize) {
    std::size_t used = 0;
    std::size_t kept = 0;
    for (; kept < entries.size(); ++kept) {
        std::size_t length = text::GbkLength(entries[kept]);
        if (used + length + 1 <= bufferSize - 1) {
            used += length + 1;
            continue;
        }
        std::size_t room = bufferSize - 2 - std::min(used, bufferSize - 2);
        std::string cut = text::CutGbk(entries[kept], room);
        used = std::max(used, bufferSize - 2);
        if (!cut.empty()) {
            entries[kept++] = cut;
        }
        break;
    }
    entries.resize(kept);
    return static_cast<int>(used);
}

} // namespace

CIniReader::CIniReader(std::string path) : m_path(std::move(path)) {}

void CIniReader::SetPath(std::string path) {
    m_path = std::move(path);
}

std::string CIniReader::ReadString(std::string_view key, std::string_view section) {
    std::string value = text::CutGbk(Load(m_path).Value(section, key).value_or(std::string()), kValueBuffer - 1);
    m_lastResult = static_cast<int>(text::GbkLength(value));
    return value;
}

bool CIniReader::WriteString(std::string_view value, std::string_view key, std::string_view section) {
    auto bytes = sys::ReadFileBytes(m_path, kLargestFile);
    bool written = false;
    if (bytes || ::access(m_path.c_str(), F_OK) != 0) {
        IniDocument document(bytes.value_or(std::string()));
        written = document.SetValue(section, key, value) && sys::ReplaceFileBytes(m_path, document.Bytes());
    }
    m_lastResult = written ? 1 : 0;
    return written;
}

bool CIniReader::SectionExists(std::string_view section) {
    std::vector<std::string> names = Load(m_path).KeyNames(section);
    m_lastResult = FitList(names, kKeyNamesBuffer);
    return m_lastResult > 0;
}

const std::vector<std::string>& CIniReader::GetSectionNames() {
    m_sectionNames = Load(m_path).SectionNames();
    m_lastResult = FitList(m_sectionNames, kListBuffer);
    return m_sectionNames;
}

const std::vector<std::string>& CIniReader::GetSectionKeys(std::string_view section) {
    m_keys = Load(m_path).SectionLines(section);
    m_lastResult = FitList(m_keys, kListBuffer);
    return m_keys;
}
