#pragma once

#include <array>
#include <string>

// The summary property set ("\005SummaryInformation") of compound files on disk: its five texts read,
// and one of them written by making a new file in which every other stream and storage is copied byte
// for byte, then renamed over the old one.
namespace ole {

// Title, subject, keywords, comments, author: the order the callers index them by.
using SummaryTexts = std::array<std::string, 5>;

// Whether the file starts as a compound file does.
bool IsCompoundFile(const std::string& path);

// The five texts (empty where unset, all empty when the file has no summary set); false with the reason
// when the file is no readable compound file.
[[nodiscard]] bool ReadSummaryTexts(const std::string& path, SummaryTexts& texts, std::string& error);

// Sets the text at the index (0..4); a file without a summary set gets a new one in code page 936.
[[nodiscard]] bool WriteSummaryText(const std::string& path, int index, const std::string& value, std::string& error);

} // namespace ole
