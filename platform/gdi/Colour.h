#pragma once

#include <cstdint>

// Colours as the drawing code of the system writes them: 0x00BBGGRR, red in the low byte.
namespace gdi {

using COLORREF = std::uint32_t;

inline constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
inline constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// What GetPixel answers for a point outside the surface or on a device that cannot be read.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The automatic (system) colour of the owner-drawn controls.
inline constexpr COLORREF CLR_AUTOMATIC = 0xFF000000;
// Magenta: transparent in bitmaps, "no colour of its own" in the drawing helpers.
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);

} // namespace gdi
