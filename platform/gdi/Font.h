#pragma once

#include "platform/gdi/LogFont.h"

#include <QFont>

namespace gdi {

// A font as selected into a device context, made from its 60-byte description. The face is resolved
// through the font map, so the system's Chinese faces draw with installed fonts.
class Font {
public:
    Font();
    explicit Font(const LogFont& log);
    Font(std::string_view faceUtf8, int height, int weight = 0);
    // DEFAULT_GUI_FONT or SYSTEM_FONT: "宋体" 12 pixels, normal weight.
    static Font Stock(int index);
    // The font a widget draws with, described as a record of its face, pixel height and weight.
    static Font FromQFont(const QFont& font);

    const LogFont& Log() const { return m_log; }
    // The Qt font for drawing, its pixel size in logical units.
    const QFont& QtFont() const { return m_font; }

    friend bool operator==(const Font& a, const Font& b) { return a.m_log == b.m_log; }

private:
    LogFont m_log;
    QFont m_font;
};

} // namespace gdi
