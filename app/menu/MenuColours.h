#pragma once

#include "platform/gdi/Colour.h"

// The colours that every menu of the program shares: the items' background and icon gutter, and the
// flat border of the pop-up windows.
namespace menucolours {

inline constexpr gdi::COLORREF kBackground = gdi::RGB(255, 251, 247);
inline constexpr gdi::COLORREF kGutter = gdi::RGB(222, 219, 214);
inline constexpr gdi::COLORREF kBorder = gdi::RGB(99, 101, 99);
inline constexpr gdi::COLORREF kSeparator = gdi::RGB(197, 194, 184);
inline constexpr gdi::COLORREF kSilhouette = gdi::RGB(162, 154, 137);
inline constexpr gdi::COLORREF kSelectionBorder = gdi::RGB(8, 36, 107);
inline constexpr gdi::COLORREF kSelectionFill = gdi::RGB(181, 190, 214);
inline constexpr gdi::COLORREF kMenuText = gdi::RGB(0, 0, 0);

} // namespace menucolours
