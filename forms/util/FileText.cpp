/*
 * Small helpers that give a file's name and size, the size as readable text, and the current local
 * date.
 */
#include "forms/util/FileText.h"

#include "forms/util/Numbers.h"

#include <sys/stat.h>

#include <ctime>

namespace forms {

std::string FileNameOfPath(std::string_view path) {
    auto slash = path.find_last_of('/');
    // A path ending in a slash gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::uint64_t FileSizeOfPath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// Each unit starts at its full 1024 multiple: 1023 gives 1023B, 1536 gives 1.50KB and 1048576
// gives 1.00MB.
std::string FormatFileSize(std::uint64_t bytes) {
    constexpr double kKiB = 1024.0;
    if (bytes == 0) {
        return "0";
    }
    if (bytes < 1024) {
        return std::to_string(bytes) + "B";
    }
    auto value = static_cast<double>(bytes);
    if (value < kKiB * kKiB) {
        return DoubleToString(value / kKiB, 2) + "KB";
    }
    if (value < kKiB * kKiB * kKiB) {
        return DoubleToString(value / (kKiB * kKiB), 2) + "MB";
    }
    return DoubleToString(value / (kKiB * kKiB * kKiB), 2) + "GB";
}

std::string TodayText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local structure, so threads do not share a buffer as with localtime.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace forms
