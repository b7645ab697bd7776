#pragma once

#include "platform/gdi/Dc.h"

// Small drawing helpers the items use, written against the device context. Local stand-ins for the
// application shell's helpers of the same names until those land in a shared place.
namespace forms {

// The chosen edges with a solid pen: 15 the closed outline, else bit 1 left, 2 top, 4 right, 8 bottom.
// Edges run from corner to corner, so neighbouring cells share their lines.
void DrawRectEdges(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour, int penWidth, int edgeMask);
void DrawLine(gdi::Dc& dc, int x1, int y1, int x2, int y2, gdi::COLORREF colour, int penWidth);
// The rectangle with the current pen, filled with a solid colour; magenta keeps the selected brush.
void DrawRectangle(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour);
void AlphaFillRect(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour, int opacity);
// The largest rectangle of a picture's shape (width by height) inside the box, centred in it; the box
// itself for a picture without a size.
gdi::Rect FittedKeepingShape(const gdi::Rect& box, int width, int height);

} // namespace forms
