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
// The reason given when the office program ran but made nothing of the file.
inline constexpr const char* kConversionUnreadable = "文档转换失败：办公软件无法读取该文件";

// Why a conversion failed, for a caller that tells the clerk in its own words.
enum class ConversionFailure {
    None,
    NoFolder,   // the working or profile folder could not be made
    NoProgram,  // the office program could not be started
    TimedOut,   // it ran past its time limit
    Unreadable, // it ran but made nothing of the file: a damaged file, or not a document of its kind
};

// What a failed conversion leaves besides its reason: the kind, and what the office program printed (in its own
// language), which belongs in the log rather than in front of the clerk.
struct ConversionDetail {
    ConversionFailure failure = ConversionFailure::None;
    std::string output;
};

// Converts the file into the folder in the format ("pdf", a filter text); the files made there, in the
// order they were written. False with the reason, in the clerk's words, when the program is missing, fails,
// times out or makes nothing; the detail, when given, says which and what the program printed.
[[nodiscard]] bool ConvertDocument(const std::string& input, const std::string& outputFolder, const std::string& format,
                                   std::vector<std::string>& outputs, std::string& error,
                                   ConversionDetail* detail = nullptr);

// The text of a document (Word: its text; Excel: every sheet's cells as displayed, row by row, joined
// without separators): read from a .docx or .xlsx package itself, from other documents by the office program;
// false with the reason when it cannot be converted.
[[nodiscard]] bool ExtractDocumentText(const std::string& input, bool spreadsheet, std::string& text,
                                       std::string& error, ConversionDetail* detail = nullptr);

// The cells of a CSV text (comma, double quotes) joined without separators, empty cells left out.
std::string JoinCsvCells(const std::string& csv);

// Tests: another program in place of the office program, another time limit, another profile folder
// (shared by test runs, so that the profile is made once); empty and zero restore.
void SetConverterProgram(const std::string& program);
void SetConversionLimit(std::chrono::milliseconds limit);
void SetProfileFolder(const std::string& folder);

} // namespace office
