#pragma once

#include <chrono>
#include <string>
#include <vector>

// Word and Excel files turned into other formats by the office program run headless: a profile of its
// own in the private temporary folder (macros off, links never updated), the arguments as a list, one
// conversion at a time (also across the user's processes, which share the profile) and a time limit,
// after which the program is killed with every process it started.
namespace office {

inline constexpr std::chrono::seconds kConversionLimit{60};

// Converts the file into the folder in the format ("pdf", a filter text); the files made there, in the
// order they were written. False with the reason when the program is missing, fails, times out or
// makes nothing.
[[nodiscard]] bool ConvertDocument(const std::string& input, const std::string& outputFolder, const std::string& format,
                                   std::vector<std::string>& outputs, std::string& error);

// The text of a document (Word: its text; Excel: every sheet's cells as displayed, row by row, joined
// without separators); false with the reason when it cannot be converted.
[[nodiscard]] bool ExtractDocumentText(const std::string& input, bool spreadsheet, std::string& text,
                                       std::string& error);

// The cells of a CSV text (comma, double quotes) joined without separators, empty cells left out.
std::string JoinCsvCells(const std::string& csv);

// Tests: another program in place of the office program, another time limit, another profile folder
// (shared by test runs, so that the profile is made once); empty and zero restore.
void SetConverterProgram(const std::string& program);
void SetConversionLimit(std::chrono::milliseconds limit);
void SetProfileFolder(const std::string& folder);

} // namespace office
