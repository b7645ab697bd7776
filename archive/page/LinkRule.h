#pragma once

#include <string>

// Which row links of the archive list exist: view, edit, delete (columns 7 to 9) and submit or return
// (column 10).
namespace archive {

inline constexpr int kViewColumn = 7;
inline constexpr int kEditColumn = 8;
inline constexpr int kDeleteColumn = 9;
inline constexpr int kSubmitColumn = 10;

struct LinkContext {
    bool reportClient = false;
    std::string reportUnitId; // the logged-in unit of a reporting client
    std::string selectedId;   // the selected person
    std::string selectedPid;  // and its unit
};

bool IsLinkVisible(int column, int submissionState, const LinkContext& context);

// "打回" for a submitted row, "提交" otherwise.
const char* SubmitLinkText(int submissionState);

} // namespace archive
