/*
 * Gives a new drawing style its default font of 14.
 */
#include "forms/model/CDrawStyle.h"

namespace forms {

CDrawStyle::CDrawStyle() : m_font(LogFont::MakeDefault(14)) {}

} // namespace forms
