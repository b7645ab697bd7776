#pragma once

#include <string>

// Whether the office programs that the viewers and the spreadsheet code drive are here: LibreOffice Calc
// for spreadsheets and Writer for documents. Callers show a non-empty answer in a warning box titled
// "提示" and do not go on.

// Empty when spreadsheets can be handled, else the message to show.
[[nodiscard]] std::string CheckExcelInstalled();
// Empty when documents can be handled, else the message to show.
[[nodiscard]] std::string CheckWordInstalled();

namespace office {

// What the desktop tells about one kind of file.
struct OfficeProbe {
    bool wpsIsDefault = false;         // WPS Office is the desktop's default program for the kind
    bool libreOfficeInstalled = false; // the LibreOffice program for the kind is installed
};

enum class OfficeKind { Spreadsheet, Document };

OfficeProbe ProbeDesktop(OfficeKind kind);
// The folder where LibreOffice keeps its components (the headless packages have no desktop entries);
// tests point it elsewhere, empty restores the distribution's.
void SetLibreOfficeProgramFolder(const std::string& folder);
// The answer for a probe: the refusal when WPS has taken the kind over, the missing-office message when
// LibreOffice is not there, empty otherwise.
std::string OfficeMessage(OfficeKind kind, const OfficeProbe& probe);

} // namespace office
