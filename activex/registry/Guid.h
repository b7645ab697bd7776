#pragma once

#include "activex/ZelkSoftAbi.h"

#include <optional>
#include <string>
#include <string_view>

// Class, interface and library ids as the registry writes them: "{E9803379-7CF8-4004-A704-E8D25C61138A}".
namespace activex {

std::string GuidText(const ZelkGuid& guid);
std::optional<ZelkGuid> ParseGuid(std::string_view text);
bool SameGuid(const ZelkGuid& a, const ZelkGuid& b);

inline constexpr ZelkGuid kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr ZelkGuid kIID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

} // namespace activex
