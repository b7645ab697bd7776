#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Constants.h"
#include "platform/gdi/Geometry.h"
#include "platform/gdi/LogBrush.h"
#include "platform/gdi/LogFont.h"
#include "platform/gdi/LogPen.h"

#include <cstdint>

// The fixed structures that every drawn item carries and that the form document stores as raw bytes in
// their Windows layout: rectangle, pen, brush and the 60-byte font record (kept as its bytes, so a
// document read and written again is byte-identical).
namespace forms {

using ColorRef = gdi::COLORREF;
using Rect = gdi::Rect;
using LogPen = gdi::LogPen;
using LogBrush = gdi::LogBrush;
using LogFont = gdi::LogFont;

inline constexpr std::uint8_t kCharsetGb2312 = 134;
inline constexpr std::uint8_t kClipLhAngles = 16;
inline constexpr int kWeightBold = 700;

// DrawFittedText reads this bit as "set the text vertically, one character under the other".
inline constexpr unsigned kFormatVertical = 0x200;

// The items' usual font: the height, face "宋体", clip precision 16, character set 134, all else zero.
LogFont DefaultItemFont(int height = 14);

// The items' default brush: hatched, white, hatch index 6 (outside the known hatches: a solid white fill).
inline constexpr LogBrush kDefaultItemBrush{gdi::BS_HATCHED, 0xFFFFFF, 6};

inline Rect Shrunk(const Rect& r, int left, int top, int right, int bottom) {
    return {r.left + left, r.top + top, r.right - right, r.bottom - bottom};
}
inline Rect Shrunk(const Rect& r, int by) {
    return Shrunk(r, by, by, by, by);
}
inline bool RectContains(const Rect& r, int x, int y) {
    return r.PtInRect({x, y});
}

} // namespace forms
