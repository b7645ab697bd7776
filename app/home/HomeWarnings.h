#pragma once

#include "platform/gdi/Colour.h"

#include <array>
#include <string>

// The three warning boxes of the home panel: their colours, captions and the setting that keeps the count
// the user last acknowledged, and the badge that tells the change since then.
struct HomeWarningLevel {
    int level;                // 1 yellow, 2 orange, 3 red
    const char* caption;      // drawn under the box
    const char* savedSetting; // the value under "Settings" with the acknowledged count
    gdi::COLORREF top;        // gradient of the box
    gdi::COLORREF bottom;
};

inline constexpr std::array<HomeWarningLevel, 3> kHomeWarningLevels = {{
    {1, "提醒预警", "m_iBJ3Save", gdi::RGB(252, 242, 154), gdi::RGB(239, 220, 49)},
    {2, "警示预警", "m_iBJ2Save", gdi::RGB(255, 170, 0), gdi::RGB(255, 115, 0)},
    {3, "纠错预警", "m_iBJ1Save", gdi::RGB(255, 64, 26), gdi::RGB(215, 0, 0)},
}};

// The badge of a box: the change since the acknowledged count ("2", "-1"), empty when there is none.
inline std::string WarningBadgeText(int current, int saved) {
    return current == saved ? std::string() : std::to_string(current - saved);
}
