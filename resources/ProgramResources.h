#pragma once

#include "platform/gdi/ResourceModule.h"

#include <memory>
#include <string>

namespace resources {

// The program's own bitmaps, compiled in.
const gdi::ResourceModule& ProgramResources();

// The file name of the edition's resource module in the program folder.
inline constexpr const char* kDrapnelFile = "Drapnel.so";

// Loads the edition's resource module from the program folder; null with the reason when it is missing
// or unusable (the start-up then says "资源加载失败！" and ends).
std::unique_ptr<gdi::ResourceModule> LoadDrapnel(const std::string& programDir, std::string& error);

} // namespace resources
