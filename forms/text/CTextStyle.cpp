/*
 * Sets brush, pen, font and text format after the base part is built, replacing what it held.
 */
#include "forms/text/CTextStyle.h"

namespace forms {

namespace {
constexpr ColorRef kDarkGrey = 0x1F1F1F;
}

CTextStyle::CTextStyle() {
    m_brush = {gdi::BS_HATCHED, kDarkGrey, 6};
    m_pen = {gdi::PS_SOLID, 1, 1, kDarkGrey};
    m_font = DefaultItemFont(12);
    m_textFormat = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
}

} // namespace forms
