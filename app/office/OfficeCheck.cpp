/*
 * Decides whether spreadsheets or documents can be handled and words the refusal if not.
 * ProbeDesktop gathers two facts for a kind, the default program of its file types and the
 * presence of the LibreOffice part, and OfficeMessage turns them into a text without looking at
 * the system itself. The two global functions at the end join both steps and probe afresh on each
 * call.
 */
#include "app/office/OfficeCheck.h"

#include "platform/sys/MimeDefaults.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace office {
namespace {

// The file types of each kind that the desktop may hand to another program.
constexpr std::string_view kSpreadsheetTypes[] = {
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.ms-excel",
};
constexpr std::string_view kDocumentTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/msword",
};
constexpr std::string_view kWpsPrefix = "wps-office";
// Where the distribution puts the LibreOffice program and its components.
constexpr const char* kLibreOfficeProgram = "/usr/lib/libreoffice/program/";
// Empty stands for kLibreOfficeProgram. It is a plain global without a lock, so it should be set
// before other threads probe.
std::string g_programFolder;

// Taking the array by reference lets N be deduced, so a type added to either list is tested
// without further change.
template <std::size_t N>
bool WpsHandlesAny(const std::string_view (&types)[N]) {
    for (std::string_view type : types) {
        // rfind with position 0 can only match at the start, so "wps-office-et.desktop" counts,
        // but a name with the prefix further in does not, nor does an empty one.
        if (sys::DefaultDesktopEntryFor(type).rfind(kWpsPrefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The headless packages of LibreOffice bring the program without desktop entries; the viewers need no
// more than the component that converts the kind.
bool HasLibreOfficeComponent(const char* library) {
    // With an error code the file test does not throw: an unreadable or missing folder simply
    // counts as "component not there".
    std::error_code error;
    // The built-in path already ends in a slash, a folder set by the caller gets one here:
    // "/tmp/lo" gives "/tmp/lo/libsclo.so".
    const std::string folder = g_programFolder.empty() ? std::string(kLibreOfficeProgram) : g_programFolder + "/";
    return std::filesystem::is_regular_file(folder + library, error);
}

} // namespace

void SetLibreOfficeProgramFolder(const std::string& folder) {
    g_programFolder = folder;
}

OfficeProbe ProbeDesktop(OfficeKind kind) {
    OfficeProbe probe;
    if (kind == OfficeKind::Spreadsheet) {
        probe.wpsIsDefault = WpsHandlesAny(kSpreadsheetTypes);
        // The component file is looked for only when the desktop entry is missing; either one is
        // enough.
        probe.libreOfficeInstalled =
            sys::IsDesktopEntryInstalled("libreoffice-calc.desktop") || HasLibreOfficeComponent("libsclo.so");
    } else {
        probe.wpsIsDefault = WpsHandlesAny(kDocumentTypes);
        probe.libreOfficeInstalled =
            sys::IsDesktopEntryInstalled("libreoffice-writer.desktop") || HasLibreOfficeComponent("libswlo.so");
    }
    return probe;
}

std::string OfficeMessage(OfficeKind kind, const OfficeProbe& probe) {
    const bool sheets = kind == OfficeKind::Spreadsheet;
    // WPS is tested first, so its message wins even when LibreOffice is installed as well.
    if (probe.wpsIsDefault) {
        return sheets ? "检测目前计算机安装的是WPS Office办公软件,由于目前系统只支持Microsoft "
                        "Excel,请先卸载WPS Office然后重新安装Microsoft Office！"
                      : "检测目前计算机安装的是WPS Office办公软件,由于目前系统只支持Microsoft "
                        "Word,请先卸载WPS Office然后重新安装Microsoft Office！";
    }
    if (!probe.libreOfficeInstalled) {
        return sheets ? "系统没有检测到Microsoft Excel，请安装Microsoft Office！"
                      : "系统没有检测到Microsoft Word，请安装Microsoft Office！";
    }
    return {};
}

} // namespace office

std::string CheckExcelInstalled() {
    return office::OfficeMessage(office::OfficeKind::Spreadsheet,
                                 office::ProbeDesktop(office::OfficeKind::Spreadsheet));
}

std::string CheckWordInstalled() {
    return office::OfficeMessage(office::OfficeKind::Document, office::ProbeDesktop(office::OfficeKind::Document));
}
