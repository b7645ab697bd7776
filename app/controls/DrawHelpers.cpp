/*
 * Drawing helpers on a gdi::Dc, from single lines and fills to whole button faces. DrawThemedFrame
 * sits on top of the others: it derives its hot and pressed colours with AdjustColorLightness,
 * paints one face or the two halves of a spin button, and then puts the glyph over it in a colour
 * that can depend on the face just painted. The smooth round boxes go through a store of finished
 * pictures, the only state kept between calls, which a mutex guards.
 */
#include "app/controls/DrawHelpers.h"

#include "app/controls/CBrushSelector.h"
#include "app/controls/CPenSelector.h"
#include "platform/gdi/MemoryDc.h"
#include "platform/gdi/SysColour.h"
#include "platform/text/Gbk.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

using gdi::COLORREF;

// The lines run on the coordinates themselves, so right and bottom name the column and row that
// are drawn, not the ones past the box. The pen that was selected before is put back.
void DrawRectEdges(gdi::Dc& dc, int left, int top, int right, int bottom, COLORREF colour, int penWidth, int edgeMask) {
    const gdi::Pen old = dc.SelectObject(gdi::Pen::Solid(colour, penWidth));
    if (edgeMask == kEdgeAll) {
        dc.Polyline({{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}});
    } else {
        if (edgeMask & kEdgeLeft) {
            dc.MoveTo(left, bottom);
            dc.LineTo(left, top);
        }
        if (edgeMask & kEdgeTop) {
            dc.MoveTo(left, top);
            dc.LineTo(right, top);
        }
        if (edgeMask & kEdgeRight) {
            dc.MoveTo(right, top);
            dc.LineTo(right, bottom);
        }
        if (edgeMask & kEdgeBottom) {
            dc.MoveTo(right, bottom);
            dc.LineTo(left, bottom);
        }
    }
    dc.SelectObject(old);
}

void DrawLine(gdi::Dc& dc, int x1, int y1, int x2, int y2, COLORREF colour, int penWidth) {
    const gdi::Pen old = dc.SelectObject(gdi::Pen::Solid(colour, penWidth));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectObject(old);
}

void AlphaFillRect(gdi::Dc& dc, int left, int top, int right, int bottom, COLORREF colour, int opacity) {
    dc.AlphaFill({left, top, right, bottom}, colour, opacity);
}

void DrawRectangle(gdi::Dc& dc, gdi::Rect rect, COLORREF colour) {
    // Rectangle leaves out its right and bottom edges, so the box grows by one to include them: 10
    // to 20 is passed as 10 to 21 and the border lies on 20.
    rect.right += 1;
    rect.bottom += 1;
    // Magenta stands for no colour of its own: the box is filled with the brush already selected
    // in the dc.
    if (colour == gdi::kMagenta) {
        dc.Rectangle(rect);
        return;
    }
    const gdi::Brush old = dc.SelectObject(gdi::Brush::Solid(colour));
    dc.Rectangle(rect);
    dc.SelectObject(old);
}

void GradientFillRect(gdi::Dc& dc, gdi::Rect rect, COLORREF first, COLORREF second, bool horizontal) {
    // Every device here has true colour, so the gradient is always drawn whole.
    dc.GradientFill(rect, first, second, horizontal);
}

namespace {

// A smooth round rectangle is drawn at its own size with its edges smoothed: a supersampled canvas would take
// megabytes of fresh memory for a box of a few thousand pixels, on the window thread at a window's first paint.
// What comes out depends on nothing but the size and the colours, and a window paints the same few boxes again
// and again, so each is drawn once and kept.
struct SmoothRoundRectKey {
    int width;
    int height;
    COLORREF first;
    COLORREF second;
    COLORREF upperCorner;
    COLORREF lowerCorner;
    // The comparison orders the map and decides when a kept picture is used again. Whatever else
    // comes to affect the drawing must become a field here, or different boxes would share one
    // picture.
    auto operator<=>(const SmoothRoundRectKey&) const = default;
};

// Enough for every box the windows show at once; beyond it the drawings kept are let go and made again.
constexpr std::size_t kKeptRoundRects = 32;

QColor ToColour(COLORREF c) {
    return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
}

gdi::Bitmap DrawSmoothRoundRectPicture(const SmoothRoundRectKey& key) {
    const double w = key.width;
    gdi::MemoryDc small(key.width, key.height);
    QPainter& painter = small.Painter();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The corners show the colours above and below the box's middle; the box is as tall as it is wide.
    const COLORREF lower = key.lowerCorner == gdi::kMagenta ? key.upperCorner : key.lowerCorner;
    // The lower colour covers everything and the upper one then goes over the top half; a magenta
    // lowerCorner means upperCorner for both. In a 40 by 40 box rows 0 to 19 get the upper colour,
    // and the corner radius is 10.
    painter.fillRect(QRectF(0, 0, w, key.height), ToColour(lower));
    painter.fillRect(QRectF(0, 0, w, w / 2), ToColour(key.upperCorner));
    QLinearGradient gradient(0, 0, 0, w);
    gradient.setColorAt(0, ToColour(key.first));
    gradient.setColorAt(1, ToColour(key.second));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, w), w / 4, w / 4);
    painter.fillPath(path, QBrush(gradient));
    return small.GetBitmap();
}

// The lock is not held while drawing, so a slow picture does not hold up other threads. Two
// threads may then draw the same key; the second emplace changes nothing, and both pictures are
// alike because the key fixes their content.
gdi::Bitmap SmoothRoundRectPicture(const SmoothRoundRectKey& key) {
    static std::mutex mutex;
    static std::map<SmoothRoundRectKey, gdi::Bitmap> kept;
    {
        std::lock_guard lock(mutex);
        if (const auto it = kept.find(key); it != kept.end()) {
            return it->second;
        }
    }
    gdi::Bitmap picture = DrawSmoothRoundRectPicture(key);
    std::lock_guard lock(mutex);
    // Clearing comes before the insertion, so the map never holds more than kKeptRoundRects
    // pictures. Those handed out earlier were returned by value.
    if (kept.size() >= kKeptRoundRects) {
        kept.clear();
    }
    kept.emplace(key, picture);
    return picture;
}

} // namespace

void DrawSmoothRoundRect(gdi::Dc& dc, int left, int top, int right, int bottom, COLORREF first, COLORREF second,
                         COLORREF upperCorner, COLORREF lowerCorner) {
    const int w = right - left;
    const int h = bottom - top;
    // An empty or inverted box draws nothing and leaves no entry in the store.
    if (w <= 0 || h <= 0) {
        return;
    }
    dc.DrawBitmap(left, top, SmoothRoundRectPicture({w, h, first, second, upperCorner, lowerCorner}));
}

void DrawRoundLabel(gdi::Dc& dc, int x, int y, std::string_view text, COLORREF fill) {
    // Widths count GBK bytes: a Chinese character is two, as wide as two digits.
    const int len = static_cast<int>(text::GbkLength(text));
    // The label is centred on x and y, 20 high and 10 wide per byte plus 10: "12" at x = 100 spans
    // 85 to 115. The radius of 10 below is half the height, which makes the ends half circles.
    const gdi::Rect r{x - 5 * len - 5, y - 10, x + 5 * len + 5, y + 10};
    // Drawn where it stands with its edges smoothed, so that its corners show what is beneath it.
    QPainterPath path;
    path.addRoundedRect(QRectF(r.left, r.top, r.Width(), r.Height()), 10, 10);
    QPainter& painter = dc.Painter();
    // Save and restore keep the smoothing from carrying over to later drawing on the same dc.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, ToColour(fill));
    painter.restore();
    dc.DrawText(text, r, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

namespace {

// Gives one colour channel for a hue angle: rising from m1 to m2 over 0 to 60, m2 up to 180,
// falling back until 240, then m1. At 30 it is halfway between the two. One turn of correction is
// enough, as the caller passes a hue of 0 to 360 shifted by at most 120.
double HslChannel(double m1, double m2, double h) {
    if (h < 0) {
        h += 360;
    } else if (h > 360) {
        h -= 360;
    }
    if (h < 60) {
        return m1 + (m2 - m1) * h / 60;
    }
    if (h < 180) {
        return m2;
    }
    if (h < 240) {
        return m1 + (m2 - m1) * (240 - h) / 60;
    }
    return m1;
}

} // namespace

// Converts to hue, lightness and saturation, shifts the last two by percentages and converts back.
// A positive l or s goes that share of the way to 255, a negative one that share of the way to 0,
// so both belong in -100 to 100. The three values are cut to whole bytes in between, so even a
// call with two zeros can return a slightly different colour.
COLORREF AdjustColorLightness(COLORREF colour, int l, int s) {
    const int r = gdi::GetRValue(colour);
    const int g = gdi::GetGValue(colour);
    const int b = gdi::GetBValue(colour);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const int d = mx - mn;
    const double lightness = (mx + mn) / 510.0;
    double hue = 0;
    double saturation = 0;
    // A grey has no hue, and skipping it avoids dividing by zero here and, for black and white, in
    // the saturation.
    if (d != 0) {
        saturation = lightness <= 0.5 ? static_cast<double>(d) / (mx + mn) : static_cast<double>(d) / (510 - mx - mn);
        if (b == mx) {
            hue = 240 + 60.0 * (r - g) / d;
        } else if (g == mx) {
            hue = 120 + 60.0 * (b - r) / d;
        } else {
            // Starting from 360 keeps the hue positive when blue exceeds green; the check below
            // brings values past 360 back.
            hue = 360 + 60.0 * (g - b) / d;
        }
        if (hue > 360) {
            hue -= 360;
        }
    }
    int hueByte = static_cast<int>(hue * 255 / 360) & 0xFF;
    int lum = static_cast<int>(lightness * 255) & 0xFF;
    int sat = static_cast<int>(saturation * 255) & 0xFF;
    if (l > 0) {
        // For lum 100 and l = 70 this gives 100 + 155 * 70 / 100 = 208.
        lum = lum + (255 - lum) * l / 100;
    } else if (l < 0) {
        lum = lum * (l + 100) / 100;
    }
    if (s > 0) {
        sat = sat + (255 - sat) * s / 100;
    } else if (s < 0) {
        // For sat 200 and s = -57 this gives 200 * 43 / 100 = 86.
        sat = sat * (s + 100) / 100;
    }
    // Without saturation all channels equal the lightness, and returning it directly avoids
    // another rounding.
    if (sat == 0) {
        return gdi::RGB(lum, lum, lum);
    }
    const double S = sat / 255.0;
    const double L = lum / 255.0;
    // m2 is the highest channel and m1 the lowest; their mean is the lightness. Red, green and
    // blue then read the same curve 120 degrees apart.
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    const double H = hueByte * 360.0 / 255;
    auto channel = [&](double h) { return static_cast<int>(HslChannel(m1, m2, h) * 255) & 0xFF; };
    return gdi::RGB(channel(H + 120), channel(H), channel(H - 120));
}

// Draws a filled triangle with its tip at x, y in the dc's current pen. Each row is two pixels
// wider than the last, so n = 4 gives 1, 3, 5 and 7. A down arrow is built upwards from its tip.
// The + 1 makes up for LineTo leaving out its end pixel, as in GDI.
void DrawArrow(gdi::Dc& dc, int x, int y, int n, bool down) {
    for (int i = 0; i < n; ++i) {
        const int row = down ? y - i : y + i;
        dc.MoveTo(x - i, row);
        dc.LineTo(x + i + 1, row);
    }
}

namespace {

void DrawGlyph(gdi::Dc& dc, unsigned kind, gdi::Rect r, bool pressed, bool classic, COLORREF colour) {
    CPenSelector pen(dc, colour);
    const int cx = (r.left + r.right) / 2 + (classic && pressed ? 1 : 0);
    const int cy = (r.top + r.bottom) / 2 + 2 + (classic && !pressed ? 1 : 0);
    switch (kind) {
    case kGlyphArrowUp:
        // An up arrow starts at its top row and a down arrow at its bottom row, so with four rows
        // both cover cy - 3 to cy.
        DrawArrow(dc, cx, cy - 3, 4, false);
        break;
    case kGlyphArrowDown:
        DrawArrow(dc, cx, cy, 4, true);
        break;
    case kGlyphEllipsis: {
        // Text takes the text colour, not the pen, so it is set here and put back for the caller.
        const COLORREF old = dc.SetTextColor(colour);
        const int mode = dc.SetBkMode(gdi::TRANSPARENT);
        dc.DrawText("...", r, gdi::DT_CENTER | gdi::DT_BOTTOM | gdi::DT_SINGLELINE);
        dc.SetBkMode(mode);
        dc.SetTextColor(old);
        break;
    }
    case kGlyphStrokes: {
        const int x1 = r.left + r.Width() / 3;
        const int x2 = r.left + 2 * r.Width() / 3;
        const int y1 = r.top + r.Height() / 3;
        const int y2 = r.top + 2 * r.Height() / 3;
        // Four parallel slanted strokes share the middle third of the width, each starting where
        // the one before ended: for a face 60 wide from 0 they start at 20, 25, 30 and 35.
        for (int i = 0; i < 4; ++i) {
            dc.MoveTo(x1 + i * (x2 - x1) / 4, y2);
            dc.LineTo(x1 + i * (x2 - x1) / 4 + (x2 - x1) / 4, y1);
        }
        break;
    }
    default:
        break;
    }
}

void DrawFace(gdi::Dc& dc, gdi::Rect r, unsigned flags, bool pressed, COLORREF hot, COLORREF pressedColour) {
    const bool flat = flags & kFaceFlat;
    const bool enabled = !(flags & kFaceDisabled);
    if (!flat) {
        dc.FillSolidRect(r, gdi::GetSysColor(gdi::COLOR_BTNFACE));
        if (pressed) {
            dc.Draw3dRect(r, gdi::GetSysColor(gdi::COLOR_BTNSHADOW), gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
        } else {
            dc.Draw3dRect(r, gdi::GetSysColor(gdi::COLOR_3DLIGHT), gdi::GetSysColor(gdi::COLOR_3DDKSHADOW));
            gdi::Rect inner = r;
            inner.DeflateRect(1, 1);
            dc.Draw3dRect(inner, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT), gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
        }
        return;
    }
    // A flat face shows the pressed colour only while it is also hot and enabled. With
    // kFaceNoFrame and no hot state nothing is painted, and the background stays visible.
    if ((flags & kFaceHot) && enabled) {
        CPenSelector pen(dc, gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
        CBrushSelector brush(dc, pressed ? pressedColour : hot);
        dc.Rectangle(r);
    } else if (!(flags & kFaceNoFrame)) {
        CPenSelector pen(dc, gdi::GetSysColor((flags & kFaceEdge) ? gdi::COLOR_BTNSHADOW : gdi::COLOR_WINDOW));
        CBrushSelector brush(dc, gdi::GetSysColor(gdi::COLOR_BTNFACE));
        dc.Rectangle(r);
    }
}

} // namespace

void DrawThemedFrame(const ButtonFace& face, gdi::Dc& dc, unsigned flags) {
    // Zero means the face's own flags, so a caller cannot use it to ask for a face with none set.
    if (flags == 0) {
        flags = face.flags;
    }
    gdi::Rect r = face.rect;
    // The low byte selects the glyph, and kinds that DrawGlyph does not know leave the face bare.
    const unsigned kind = flags & 0xFF;
    const bool flat = flags & kFaceFlat;
    const bool disabled = flags & kFaceDisabled;
    CPenSelector pen(dc, gdi::GetSysColor(gdi::COLOR_BTNFACE));
    CBrushSelector brush(dc, gdi::GetSysColor(gdi::COLOR_BTNFACE));
    if (!flat && (flags & kFaceEdge)) {
        DrawLine(dc, r.left, r.top, r.right, r.top, gdi::GetSysColor(gdi::COLOR_BTNFACE), 1);
        DrawLine(dc, r.left, r.top, r.left, r.bottom, gdi::GetSysColor(gdi::COLOR_BTNFACE), 1);
        dc.SetPixel(r.right - 1, r.top, gdi::GetSysColor(gdi::COLOR_3DDKSHADOW));
        // The face gives up its first column and row to the edge lines just drawn.
        r.left += 1;
        r.top += 1;
    }
    const COLORREF highlight = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT);
    // Both colours follow the system highlight: hot goes 70 percent of the way to white with 43
    // percent of the saturation left, pressed 50 percent with half left.
    const COLORREF hot = AdjustColorLightness(highlight, 70, -57);
    const COLORREF pressedColour = AdjustColorLightness(highlight, 50, -50);

    // For flat buttons this reads back a pixel just inside the part to learn whether it was
    // painted hot, so it must run after DrawFace for that part. Pressed takes precedence over
    // disabled; classic faces look only at disabled.
    auto glyphColour = [&](gdi::Rect part, bool pressed) {
        if (!flat) {
            return gdi::GetSysColor(disabled ? gdi::COLOR_GRAYTEXT : gdi::COLOR_BTNTEXT);
        }
        COLORREF c = (!disabled && dc.GetPixel(part.left + 1, part.top + 1) == hot)
                         ? gdi::RGB(0, 0, 0)
                         : gdi::GetSysColor(gdi::COLOR_BTNTEXT);
        if (pressed) {
            c = gdi::RGB(240, 240, 240);
        } else if (disabled) {
            c = gdi::GetSysColor(gdi::COLOR_GRAYTEXT);
        }
        return c;
    };

    if (kind == kGlyphSpin) {
        // An odd pixel goes to the lower half: a height of 21 splits into 10 and 11.
        gdi::Rect upper{r.left, r.top, r.right, r.top + r.Height() / 2};
        gdi::Rect lower{r.left, upper.bottom, r.right, r.bottom};
        const bool upPressed = flags & kFacePressed;
        const bool downPressed = flags & kFaceLowerPressed;
        DrawFace(dc, upper, flags, upPressed, hot, pressedColour);
        DrawFace(dc, lower, flags, downPressed, hot, pressedColour);
        if (!flat && !upPressed && !downPressed) {
            DrawLine(dc, r.left, upper.bottom, r.right, upper.bottom, gdi::GetSysColor(gdi::COLOR_BTNSHADOW), 1);
        }
        CPenSelector up(dc, glyphColour(upper, upPressed));
        DrawArrow(dc, (upper.left + upper.right) / 2, (upper.top + upper.bottom) / 2 - 1, 3, false);
        // The same pen selector serves both arrows, so its colour has to change before the second
        // is drawn.
        up.SetColor(glyphColour(lower, downPressed));
        DrawArrow(dc, (lower.left + lower.right) / 2, (lower.top + lower.bottom) / 2 + 1, 3, true);
        return;
    }
    const bool pressed = flags & kFacePressed;
    DrawFace(dc, r, flags, pressed, hot, pressedColour);
    DrawGlyph(dc, kind, r, pressed, !flat, glyphColour(r, pressed));
}
