#pragma once

#include "forms/draw/StyleSelection.h"
#include "forms/draw/ItemRecords.h"

#include <cstdint>

namespace forms {

// A free-standing drawing style: font, pen and brush with their on/off flags, text colour and text format.
// Select puts it into a device context and Restore takes it out again; every Select is paired with one
// Restore on the same device context.
class CDrawStyle {
public:
    CDrawStyle();
    virtual ~CDrawStyle() = default;

    void Select(gdi::Dc& dc);
    void Restore(gdi::Dc& dc);

    std::int32_t m_brushOn = 1;
    LogBrush m_brush = kDefaultItemBrush;
    std::int32_t m_penOn = 1;
    LogPen m_pen;
    ColorRef m_textColor = 0;
    LogFont m_font;
    std::uint32_t m_textFormat = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;

private:
    StyleSelection m_selection;
};

} // namespace forms
