#include "forms/draw/DrawHelpers.h"

namespace forms {

void DrawRectEdges(gdi::Dc& dc, const gdi::Rect& rect, gdi::COLORREF colour, int penWidth, int edgeMask) {
    gdi::Pen old = dc.SelectObject(gdi::Pen::Solid(colour, penWidth));
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right;
    const int b = rect.bottom;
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

} // namespace forms
