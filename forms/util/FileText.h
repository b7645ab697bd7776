#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Local stand-ins, until the shared utility library's file and date helpers land in common/, for the few
// the cells use when a file is attached.
namespace forms {

// The file name after the last "/", with its extension.
std::string FileNameOfPath(std::string_view path);
// The size in bytes; 0 when the file is missing.
std::uint64_t FileSizeOfPath(const std::string& path);
// "0", "%dB", "%.2fKB", "%.2fMB" or "%.2fGB".
std::string FormatFileSize(std::uint64_t bytes);
// Today as "yyyy-MM-dd".
std::string TodayText();

} // namespace forms
