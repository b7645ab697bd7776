// Number and date texts do not depend on the user's locale or on clock changes of the time zone. Each
// test runs in a process of its own, so the locale and the zone it sets go with it.
#include "common/text/CFuncString.h"
#include "common/text/FormatC.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A German locale, compiled for this test from the system's locale sources: it writes numbers with a
// decimal comma.
bool InstallCommaLocale(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(NumberTexts, APointStaysTheDecimalPointUnderACommaLocale) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velm_locale_" + std::to_string(::getpid()));
    ASSERT_TRUE(InstallCommaLocale(folder)) << "localedef and the locale sources (package locales) are needed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale does write a decimal comma";

    EXPECT_DOUBLE_EQ(CFuncString::StringToDouble("3.25"), 3.25);
    EXPECT_DOUBLE_EQ(CFuncString::StringToDouble(" -0.5元"), -0.5);
    EXPECT_EQ(CFuncString::DoubleToString(3.25, 2), "3.25");
    EXPECT_EQ(FormatC("%.1f%%", 99.5), "99.5%");

    std::setlocale(LC_ALL, "C");
    std::filesystem::remove_all(folder);
}

TEST(DateTexts, AddingDaysKeepsTheTimeOfDayAcrossAClockChange) {
    // Central European time: clocks go forward on 31 March 2024 and back on 27 October 2024.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const struct {
        const char* from;
        int days;
        const char* to;
    } cases[] = {
        {"2024-03-30 12:00:00", 1, "2024-03-31 12:00:00"}, {"2024-03-30 23:30:00", 2, "2024-04-01 23:30:00"},
        {"2024-10-26 23:30:00", 1, "2024-10-27 23:30:00"}, {"2024-10-28 00:30:00", -1, "2024-10-27 00:30:00"},
        {"2024-03-31", 1, "2024-04-01 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFuncString::AddDaysToDateText(c.from, c.days), c.to) << c.from << " + " << c.days;
    }
}

} // namespace
