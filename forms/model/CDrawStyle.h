#pragma once

#include "forms/model/ItemRecords.h"

#include <cstdint>

namespace gdi {
class Dc;
}

namespace forms {

// A free-standing drawing style: font, pen and brush with their on/off flags, text colour and text format.
// Select puts it into a device context and Restore takes it out again; every Select is paired with one
// Restore on the same device context.
class CDrawStyle {
public:
    CDrawStyle();
    virtual ~CDrawStyle() = default;

    std::int32_t m_brushOn = 1;
    LogBrush m_brush;
    std::int32_t m_penOn = 1;
    LogPen m_pen;
    ColorRef m_textColor = 0;
    LogFont m_font;
    std::uint32_t m_textFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
};

} // namespace forms
