/*
 * Reads or writes one INI value through a short-lived CIniReader, asking first whether the section
 * has keys.
 */
#include "common/ini/CFuncIni.h"

#include "common/ini/CIniReader.h"

CFuncIni::~CFuncIni() = default;

std::string CFuncIni::ReadIniValue(const std::string& path, std::string_view section, std::string_view key) {
    CIniReader reader(path);
    return reader.SectionExists(section) ? reader.ReadString(key, section) : std::string();
}

bool CFuncIni::WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                             std::string_view value) {
    CIniReader reader(path);
    // The order matters: WriteString alone would create a missing file or section.
    return reader.SectionExists(section) && reader.WriteString(value, key, section);
}
