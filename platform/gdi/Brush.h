#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/LogBrush.h"

namespace gdi {

// A brush as selected into a device context: solid, hollow, hatched or a bitmap pattern. A hatch index
// outside the six known ones gives a solid brush of the colour.
class Brush {
public:
    Brush() = default;
    explicit Brush(const LogBrush& log) : m_log(log) {}

    static Brush Solid(COLORREF colour) { return Brush(LogBrush{BS_SOLID, colour, 0}); }
    static Brush Null() { return Brush(LogBrush{BS_NULL, 0, 0}); }
    static Brush Hatch(unsigned hatch, COLORREF colour) { return Brush(LogBrush{BS_HATCHED, colour, hatch}); }
    static Brush Pattern(const Bitmap& bitmap);
    // WHITE_BRUSH ... BLACK_BRUSH, NULL_BRUSH; any other index gives the white brush.
    static Brush Stock(int index);

    const LogBrush& Log() const { return m_log; }
    bool IsNull() const { return m_log.style == BS_NULL; }
    COLORREF Colour() const { return m_log.colour; }
    const Bitmap& PatternBitmap() const { return m_pattern; }

    friend bool operator==(const Brush& a, const Brush& b) {
        return a.m_log == b.m_log && a.m_pattern.Image() == b.m_pattern.Image();
    }

private:
    LogBrush m_log;
    Bitmap m_pattern;
};

inline Brush Brush::Pattern(const Bitmap& bitmap) {
    Brush b(LogBrush{BS_PATTERN, 0, 0});
    b.m_pattern = bitmap;
    return b;
}

inline Brush Brush::Stock(int index) {
    switch (index) {
    case LTGRAY_BRUSH:
        return Solid(RGB(192, 192, 192));
    case GRAY_BRUSH:
        return Solid(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return Solid(RGB(64, 64, 64));
    case BLACK_BRUSH:
        return Solid(0);
    case NULL_BRUSH:
        return Null();
    default:
        return Solid(RGB(255, 255, 255));
    }
}

} // namespace gdi
