#pragma once

#include "platform/gdi/LogPen.h"

namespace gdi {

// A pen as selected into a device context. Pens are values: selecting one hands back the previous.
class Pen {
public:
    Pen() = default;
    explicit Pen(const LogPen& log) : m_log(log) {}
    Pen(unsigned style, int width, COLORREF colour) : m_log{style, width, width, colour} {}

    static Pen Solid(COLORREF colour, int width = 1) { return Pen(PS_SOLID, width, colour); }
    static Pen Null() { return Pen(PS_NULL, 1, 0); }
    // WHITE_PEN, BLACK_PEN or NULL_PEN; any other index gives the black pen.
    static Pen Stock(int index);

    const LogPen& Log() const { return m_log; }
    unsigned Style() const { return m_log.style & PS_STYLE_MASK; }
    bool IsNull() const { return Style() == PS_NULL; }
    int Width() const { return m_log.widthX; }
    COLORREF Colour() const { return m_log.colour; }

    friend bool operator==(const Pen&, const Pen&) = default;

private:
    LogPen m_log;
};

inline Pen Pen::Stock(int index) {
    switch (index) {
    case WHITE_PEN:
        return Solid(RGB(255, 255, 255));
    case NULL_PEN:
        return Null();
    default:
        return Solid(0);
    }
}

} // namespace gdi
