#pragma once

#include "platform/gdi/Dc.h"

#include <string_view>

// Drawing helpers of the main program's own controls and panels. Colours are 0x00BBGGRR; magenta
// means "no colour of its own" where a helper allows it.

// Edge mask bits of DrawRectEdges.
inline constexpr int kEdgeLeft = 1;
inline constexpr int kEdgeTop = 2;
inline constexpr int kEdgeRight = 4;
inline constexpr int kEdgeBottom = 8;
inline constexpr int kEdgeAll = 15;

void DrawRectEdges(gdi::Dc& dc, int left, int top, int right, int bottom, gdi::COLORREF colour, int penWidth,
                   int edgeMask);
void DrawLine(gdi::Dc& dc, int x1, int y1, int x2, int y2, gdi::COLORREF colour, int penWidth);
void AlphaFillRect(gdi::Dc& dc, int left, int top, int right, int bottom, gdi::COLORREF colour, int opacity);
void DrawRectangle(gdi::Dc& dc, gdi::Rect rect, gdi::COLORREF colour);
void GradientFillRect(gdi::Dc& dc, gdi::Rect rect, gdi::COLORREF first, gdi::COLORREF second, bool horizontal);
void DrawSmoothRoundRect(gdi::Dc& dc, int left, int top, int right, int bottom, gdi::COLORREF first,
                         gdi::COLORREF second, gdi::COLORREF upperCorner, gdi::COLORREF lowerCorner);
void DrawRoundLabel(gdi::Dc& dc, int centreX, int centreY, std::string_view text, gdi::COLORREF fill);
gdi::COLORREF AdjustColorLightness(gdi::COLORREF colour, int lightnessPercent, int saturationPercent);
void DrawArrow(gdi::Dc& dc, int centreX, int tipY, int rows, bool down);

// The push-button face of the flat combo boxes: the glyph kind in the low byte of the flags.
inline constexpr unsigned kGlyphArrowUp = 1;
inline constexpr unsigned kGlyphArrowDown = 2;
inline constexpr unsigned kGlyphSpin = 5;
inline constexpr unsigned kGlyphEllipsis = 7;
inline constexpr unsigned kGlyphStrokes = 8;
inline constexpr unsigned kFaceDisabled = 0x100;
inline constexpr unsigned kFaceEdge = 0x200;
inline constexpr unsigned kFaceFlat = 0x800;
inline constexpr unsigned kFacePressed = 0x1000;
inline constexpr unsigned kFaceLowerPressed = 0x2000;
inline constexpr unsigned kFaceHot = 0x4000;
inline constexpr unsigned kFaceNoFrame = 0x8000;

struct ButtonFace {
    unsigned flags = 0;
    gdi::Rect rect;
};

void DrawThemedFrame(const ButtonFace& face, gdi::Dc& dc, unsigned flags = 0);
