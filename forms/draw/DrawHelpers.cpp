/*
 * Draws edges, lines and filled rectangles on a device context, and fits a picture's shape into a
 * box with integer arithmetic. Helpers that select a pen or brush put the earlier one back before
 * they return.
 */
#include "forms/draw/DrawHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace forms {

void DrawRectEdges(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour, int penWidth, int edgeMask) {
    gdi::Pen old = dc.SelectObject(gdi::Pen::Solid(colour, penWidth));
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right;
    const int b = rect.bottom;
    // Only the low four bits count. With all four set the outline is one closed stroke that
    // returns to its first corner; otherwise each edge is drawn separately, and a mask of 0 draws
    // nothing.
    if ((edgeMask & 15) == 15) {
        dc.Polyline({{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
    } else {
        if (edgeMask & 1) {
            dc.MoveTo(l, t);
            dc.LineTo(l, b);
        }
        if (edgeMask & 2) {
            dc.MoveTo(l, t);
            dc.LineTo(r, t);
        }
        if (edgeMask & 4) {
            dc.MoveTo(r, t);
            dc.LineTo(r, b);
        }
        if (edgeMask & 8) {
            dc.MoveTo(l, b);
            dc.LineTo(r, b);
        }
    }
    dc.SelectObject(old);
}

void DrawLine(gdi::Dc& dc, int x1, int y1, int x2, int y2, gdi::COLORREF colour, int penWidth) {
    gdi::Pen old = dc.SelectObject(gdi::Pen::Solid(colour, penWidth));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectObject(old);
}

void DrawRectangle(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour) {
    // Magenta serves as a marker here, so this helper cannot fill a rectangle with that colour.
    if (colour == gdi::kMagenta) {
        dc.Rectangle(rect);
        return;
    }
    gdi::Brush old = dc.SelectObject(gdi::Brush::Solid(colour));
    dc.Rectangle(rect);
    dc.SelectObject(old);
}

void AlphaFillRect(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour, int opacity) {
    dc.AlphaFill(rect, colour, opacity);
}

gdi::Rect FittedKeepingShape(const gdi::Rect& box, int width, int height) {
    // Signs are dropped, so a height of -400 fits like 400.
    width = std::abs(width);
    height = std::abs(height);
    if (width == 0 || height == 0 || box.IsRectEmpty()) {
        return box;
    }
    // Compared as products: no rounding decides which side touches the box.
    const std::int64_t wider = static_cast<std::int64_t>(width) * box.Height();
    const std::int64_t taller = static_cast<std::int64_t>(height) * box.Width();
    // A 400 by 100 picture in a 200 by 100 box gives wider = 40000 and taller = 20000: w is the
    // full 200, h is 20000 / 400 = 50, and the top moves down by 25. The minimum of 1 keeps a very
    // thin picture from vanishing: 1000 by 1 in a 100 by 100 box would otherwise get height 0.
    const int w = wider >= taller ? box.Width() : std::max<int>(1, static_cast<int>(wider / height));
    const int h = wider >= taller ? std::max<int>(1, static_cast<int>(taller / width)) : box.Height();
    const int left = box.left + (box.Width() - w) / 2;
    const int top = box.top + (box.Height() - h) / 2;
    return {left, top, left + w, top + h};
}

} // namespace forms
