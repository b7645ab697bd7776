#pragma once

#include "common/CFuncBase.h"

#include <string>
#include <string_view>

// One value of an INI file by its full path. A value is written only into a section that already
// holds a key: these functions never create the file or the section.
class CFuncIni : public CFuncBase {
public:
    CFuncIni() = delete;
    ~CFuncIni() override;

    // "" when the section has no keys or the key is missing.
    static std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key);
    // False, writing nothing, when the section has no keys.
    [[nodiscard]] static bool WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                                            std::string_view value);
};
