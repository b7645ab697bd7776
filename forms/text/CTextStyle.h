#pragma once

#include "forms/draw/CDrawStyle.h"

namespace forms {

// The drawing style of the text renderers: the fields of CDrawStyle with dark-grey pen and brush and a
// 12-high "宋体".
class CTextStyle : public CDrawStyle {
public:
    CTextStyle();
};

} // namespace forms
