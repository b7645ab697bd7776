/*
 * Checks which message, if any, a user gets about the office program needed for spreadsheets and
 * documents. The pure mapping from probe to message is tested by a table; the other tests build a
 * small desktop of files in a temporary folder and run the real probe on it. The fixture points
 * the XDG variables and the LibreOffice program folder there before each test and puts them back
 * afterwards, so the programs installed on the machine do not count. An empty message means that
 * the kind is served.
 */
#include "app/office/OfficeCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using office::OfficeKind;
using office::OfficeProbe;

constexpr const char* kExcelWps = "检测目前计算机安装的是WPS Office办公软件,由于目前系统只支持Microsoft "
                                  "Excel,请先卸载WPS Office然后重新安装Microsoft Office！";
constexpr const char* kWordWps = "检测目前计算机安装的是WPS Office办公软件,由于目前系统只支持Microsoft "
                                 "Word,请先卸载WPS Office然后重新安装Microsoft Office！";
constexpr const char* kNoExcel = "系统没有检测到Microsoft Excel，请安装Microsoft Office！";
constexpr const char* kNoWord = "系统没有检测到Microsoft Word，请安装Microsoft Office！";

// A desktop of its own: XDG folders under a test folder.
class OfficeDesktop : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; the folder is cleared
        // first in case an earlier process with the same id left one.
        m_root = std::filesystem::temp_directory_path() / ("velm_office_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* old = std::getenv(name);
            // A variable that was not set is kept as nullopt, apart from one set to an empty text,
            // so that TearDown can unset it again.
            m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root / "etc").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root / "usr").c_str(), 1);
        // The folder does not exist yet, so the headless program counts as absent until a test
        // creates its files.
        office::SetLibreOfficeProgramFolder((m_root / "program").string());
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        office::SetLibreOfficeProgramFolder({});
        std::filesystem::remove_all(m_root);
    }
    void Install(const std::string& desktopId) const {
        std::filesystem::create_directories(m_root / "usr/applications");
        std::ofstream(m_root / "usr/applications" / desktopId) << "[Desktop Entry]\n";
    }
    void SetDefault(const std::string& mime, const std::string& desktopId) const {
        std::filesystem::create_directories(m_root / "config");
        // Appends, so several calls add up in one file, each with its own group header.
        std::ofstream(m_root / "config/mimeapps.list", std::ios::app) << "[Default Applications]\n"
                                                                      << mime << "=" << desktopId << ";\n";
    }

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST(OfficeMessage, TableOfProbes) {
    struct Row {
        OfficeKind kind;
        OfficeProbe probe;
        const char* message;
    };
    // The first probe flag stands for WPS and outweighs the second: {true, true} still gives the
    // WPS message. Only {false, true} passes.
    const Row rows[] = {
        {OfficeKind::Spreadsheet, {false, true}, ""},        {OfficeKind::Spreadsheet, {true, true}, kExcelWps},
        {OfficeKind::Spreadsheet, {true, false}, kExcelWps}, {OfficeKind::Spreadsheet, {false, false}, kNoExcel},
        {OfficeKind::Document, {false, true}, ""},           {OfficeKind::Document, {true, true}, kWordWps},
        {OfficeKind::Document, {false, false}, kNoWord},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(office::OfficeMessage(row.kind, row.probe), row.message);
    }
}

TEST_F(OfficeDesktop, NothingInstalledMeansNoOffice) {
    EXPECT_EQ(CheckExcelInstalled(), kNoExcel);
    EXPECT_EQ(CheckWordInstalled(), kNoWord);
}

TEST_F(OfficeDesktop, TheHeadlessOfficeProgramServesTheKindsItsComponentsConvert) {
    std::filesystem::create_directories(m_root / "program");
    // An empty file will do, as its presence is what counts. The Writer library alone serves
    // documents while spreadsheets are still refused, until the Calc library is there too.
    std::ofstream(m_root / "program/libswlo.so") << "";
    EXPECT_EQ(CheckExcelInstalled(), kNoExcel);
    EXPECT_EQ(CheckWordInstalled(), "");
    std::ofstream(m_root / "program/libsclo.so") << "";
    EXPECT_EQ(CheckExcelInstalled(), "");
}

TEST_F(OfficeDesktop, LibreOfficeServesBothKinds) {
    Install("libreoffice-calc.desktop");
    Install("libreoffice-writer.desktop");
    EXPECT_EQ(CheckExcelInstalled(), "");
    EXPECT_EQ(CheckWordInstalled(), "");
}

TEST_F(OfficeDesktop, WpsAsTheDefaultForSpreadsheetsRefusesOnlySpreadsheets) {
    Install("libreoffice-calc.desktop");
    Install("libreoffice-writer.desktop");
    Install("wps-office-et.desktop");
    // LibreOffice Calc is installed as well, but the default decides: this is the {true, true} row
    // of the table. Documents have no such default and still pass.
    SetDefault("application/vnd.ms-excel", "wps-office-et.desktop");
    EXPECT_EQ(CheckExcelInstalled(), kExcelWps);
    EXPECT_EQ(CheckWordInstalled(), "");
}

TEST_F(OfficeDesktop, WpsAsTheDefaultForDocumentsRefusesDocuments) {
    Install("libreoffice-writer.desktop");
    Install("wps-office-wps.desktop");
    SetDefault("application/vnd.openxmlformats-officedocument.wordprocessingml.document", "wps-office-wps.desktop");
    EXPECT_EQ(CheckWordInstalled(), kWordWps);
}
