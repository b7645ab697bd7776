#pragma once

#include <string>

// The text of a Word or Excel document read from the document's own XML, where it is an Office Open XML
// package (.docx, .xlsx): no office program runs for it.
namespace office {

enum class PackageTextOutcome {
    Read,       // the text is the document's
    NotPackage, // no Word or Excel package: the office program must give the text
    Failed,     // a package that cannot be read; error says why
};

// Word: the paragraphs' text, each paragraph ended by a line break and a tab as a tab. Excel: every sheet's
// cells as the sheet shows them, row by row, joined without separators.
[[nodiscard]] PackageTextOutcome ReadPackageText(const std::string& path, bool spreadsheet, std::string& text,
                                                 std::string& error);

} // namespace office
