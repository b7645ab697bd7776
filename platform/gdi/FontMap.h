#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace gdi {

// The Chinese faces of the system mapped to fonts that Debian installs: "宋体" to AR PL UMing, "黑体" to
// WenQuanYi Zen Hei, "仿宋_GB2312" and the Kai faces to AR PL UKai, "微软雅黑" to WenQuanYi Micro Hei.
// Install() registers the map with Qt's font substitution once at start-up; Resolve() answers the
// family to draw a face with (the face itself when it is not mapped).
class FontMap {
public:
    static void Install();
    static QString Resolve(std::string_view faceUtf8);
    // The installed family a mapped face lands on after Qt's matching, for checks at start-up and in tests.
    static QString InstalledFamily(std::string_view faceUtf8);
    // True when the face draws the character with a glyph of its own (no fallback box).
    static bool HasGlyph(std::string_view faceUtf8, char32_t ch);
};

} // namespace gdi
