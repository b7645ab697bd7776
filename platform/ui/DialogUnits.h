#pragma once

#include "platform/gdi/Geometry.h"

#include <QFont>

namespace ui {

// Dialog units measured from a dialog's font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    gdi::Rect ToPixels(const gdi::Rect& units) const;

private:
    int m_baseX = 6;
    int m_baseY = 12;
};

} // namespace ui
