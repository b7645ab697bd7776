/*
 * Draws bitmaps, icons, soft shadows and embossed text on a device context and converts colours
 * between RGB and HSL. The bitmap helpers load by resource number or take a loaded bitmap, and
 * draw nothing when it is null. The shadow methods work on pixels already drawn: they read each
 * one, darken it and write it back, so the background must be painted first. Text colour and
 * stretch mode are put back after use, so callers find the context's settings unchanged.
 */
#include "common/draw/CFuncImage.h"

#include "platform/gdi/ResourceModule.h"

#include <algorithm>
#include <cmath>

using gdi::COLORREF;

CFuncImage::~CFuncImage() = default;

namespace {

// Darkening factors of the seven shadow bands, nearest first.
constexpr int kShadowFactors[7] = {235, 238, 241, 244, 247, 250, 253};

// Multiplies before dividing, in whole numbers: a channel of 200 with factor 235 gives 47000 / 255
// = 184. A pixel the context cannot read is skipped. Since the result is written back, darkening
// the same pixel twice makes it darker still.
void Darken(gdi::Dc& dc, int x, int y, int factor) {
    const COLORREF c = dc.GetPixel(x, y);
    if (c == gdi::CLR_INVALID) {
        return;
    }
    dc.SetPixel(
        x, y,
        gdi::RGB(gdi::GetRValue(c) * factor / 255, gdi::GetGValue(c) * factor / 255, gdi::GetBValue(c) * factor / 255));
}

// The rounded corner of a shadow: band j across, k down, while j + k stays within 4.
void ShadowCorner(gdi::Dc& dc, int cornerX, int cornerY, int stepX, int stepY) {
    for (int j = 0; j < 7; ++j) {
        for (int k = 0; j + k <= 4; ++k) {
            // The larger offset picks the band, so the corner joins the straight strips on both
            // sides: j = 1, k = 3 uses factor 244. For j of 5 and 6 the inner loop does not run,
            // which cuts the corner off diagonally.
            Darken(dc, cornerX + stepX * j, cornerY + stepY * k, kShadowFactors[std::max(j, k)]);
        }
    }
}

} // namespace

void CFuncImage::DrawBitmapMasked(gdi::Dc& dc, int bitmapId, int x, int y) {
    const gdi::Bitmap bitmap = gdi::LoadBitmap(bitmapId);
    if (!bitmap.IsNull()) {
        dc.DrawBitmapTransparent(x, y, bitmap, gdi::kMagenta);
    }
}

void CFuncImage::TileBitmap(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect) {
    if (bitmap.IsNull()) {
        return;
    }
    // A pattern brush lays its tiles from the brush origin, by default (0,0) in GDI, so the quick
    // fill suits only a rectangle that starts there. Others are tiled by hand from their own
    // corner.
    if (rect.left == 0 && rect.top == 0) {
        dc.FillRect(rect, gdi::Brush::Pattern(bitmap));
        return;
    }
    for (int y = rect.top; y - rect.top < rect.bottom - rect.top; y += bitmap.Height()) {
        // Tiles are drawn whole: a width of 100 with a 30-wide bitmap gives tiles at offsets 0,
        // 30, 60 and 90.
        for (int x = rect.left; x - rect.left < rect.right - rect.left; x += bitmap.Width()) {
            DrawBitmapAt(dc, bitmap, x, y);
        }
    }
}

bool CFuncImage::DrawBitmapAt(gdi::Dc& dc, const gdi::Bitmap& bitmap, int x, int y) {
    if (bitmap.IsNull() || !dc.IsValid()) {
        return false;
    }
    dc.DrawBitmap(x, y, bitmap);
    return true;
}

bool CFuncImage::DrawBitmapCentered(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect) {
    if (bitmap.IsNull()) {
        return false;
    }
    // A bitmap larger than the rectangle gets a negative offset and hangs over on both sides: (10
    // - 16) / 2 = -3.
    return DrawBitmapAt(dc, bitmap, rect.left + (rect.Width() - bitmap.Width()) / 2,
                        rect.top + (rect.Height() - bitmap.Height()) / 2);
}

void CFuncImage::StretchBitmap(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect) {
    // COLORONCOLOR drops surplus rows and columns instead of blending them. The earlier mode is
    // kept so that it can be restored after drawing.
    const int mode = dc.SetStretchBltMode(gdi::COLORONCOLOR);
    dc.StretchBitmap(rect, bitmap);
    dc.SetStretchBltMode(mode);
}

int CFuncImage::DrawBitmapTransparent(gdi::Dc& dc, int bitmapId, gdi::Rect rect, COLORREF key) {
    if (rect.IsRectEmpty()) {
        return 0;
    }
    const gdi::Bitmap bitmap = gdi::LoadBitmap(bitmapId);
    if (bitmap.IsNull()) {
        return 0;
    }
    // Drawn at the context's origin with the rectangle's size, as callers of this helper expect.
    dc.DrawBitmapTransparent(gdi::Rect{0, 0, rect.Width(), rect.Height()}, bitmap, key);
    return 1;
}

gdi::Bitmap CFuncImage::GrayedCopy(const gdi::Bitmap& bitmap) {
    gdi::Bitmap grey = gdi::Bitmap::Create(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const COLORREF c = bitmap.GetPixel(x, y);
            // The key colour must be tested before the conversion; as an ordinary pixel, magenta
            // would come out as grey 122 and the transparent area would show as a block.
            if (c == gdi::kMagenta) {
                grey.SetPixel(x, y, 0xD8E9EC);
            } else {
                // Blue does not count towards the grey. The weights add up to 0.97, so white
                // becomes 247 and no result exceeds 255.
                const int g = static_cast<int>(std::floor(gdi::GetGValue(c) * 0.49 + gdi::GetRValue(c) * 0.48));
                grey.SetPixel(x, y, gdi::RGB(g, g, g));
            }
        }
    }
    return grey;
}

int CFuncImage::DrawBitmapGrayed(gdi::Dc& dc, int bitmapId, gdi::Rect rect) {
    if (rect.left == rect.right || rect.top == rect.bottom) {
        return 0;
    }
    const gdi::Bitmap bitmap = gdi::LoadBitmap(bitmapId);
    if (bitmap.IsNull()) {
        return 0;
    }
    const gdi::Bitmap grey = GrayedCopy(bitmap);
    // The rectangle only gives the centre; the copy keeps its own size and is not scaled.
    dc.DrawBitmap((rect.left + rect.right) / 2 - grey.Width() / 2, (rect.top + rect.bottom) / 2 - grey.Height() / 2,
                  grey);
    return 1;
}

bool CFuncImage::DrawIconGrayscale(gdi::Dc& dc, const QImage& icon, int x, int y) {
    if (icon.isNull() || !dc.IsValid()) {
        return false;
    }
    // ARGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on. The
    // caller's icon is not altered, because writing to the copy detaches it.
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < grey.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(row));
        for (int col = 0; col < grey.width(); ++col) {
            const QRgb p = line[col];
            const int a = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
            const int c = 255 - a;
            if (qAlpha(p) == 0 && c == 255) {
                continue; // fully transparent black stays as it is
            }
            // The grey table is read one entry further on, so white comes out as level 254.
            const int level = std::max(0, 254 - c);
            line[col] = qRgba(level, level, level, qAlpha(p));
        }
    }
    dc.DrawImage(gdi::Rect{x, y, x + grey.width(), y + grey.height()}, grey);
    return true;
}

// The edges given are the last pixels of the object itself, and the shadow starts one pixel
// outside them. The bottom strip, the right strip and the corner do not overlap, so no pixel is
// darkened twice.
void CFuncImage::DrawShadow(gdi::Dc& dc, int left, int top, int right, int bottom) {
    for (int i = 0; i < 7; ++i) {
        for (int x = left; x <= right; ++x) {
            Darken(dc, x, bottom + 1 + i, kShadowFactors[i]);
        }
    }
    for (int j = 0; j < 7; ++j) {
        for (int y = top; y <= bottom; ++y) {
            Darken(dc, right + 1 + j, y, kShadowFactors[j]);
        }
    }
    ShadowCorner(dc, right + 1, bottom + 1, 1, 1);
}

void CFuncImage::DrawSurroundShadow(gdi::Dc& dc, int left, int top, int right, int bottom) {
    // Each pass draws one band on all four sides, moving outwards. The strips stop at the object's
    // edges and leave the corners to the calls below.
    for (int i = 0; i < 7; ++i) {
        for (int x = left; x <= right; ++x) {
            Darken(dc, x, top - 1 - i, kShadowFactors[i]);
            Darken(dc, x, bottom + 1 + i, kShadowFactors[i]);
        }
        for (int y = top; y <= bottom; ++y) {
            Darken(dc, left - 1 - i, y, kShadowFactors[i]);
            Darken(dc, right + 1 + i, y, kShadowFactors[i]);
        }
    }
    // The steps of 1 or -1 mirror the same corner shape, so that it grows away from the object in
    // each direction.
    ShadowCorner(dc, right + 1, bottom + 1, 1, 1);
    ShadowCorner(dc, left - 1, bottom + 1, -1, 1);
    ShadowCorner(dc, right + 1, top - 1, 1, -1);
    ShadowCorner(dc, left - 1, top - 1, -1, -1);
}

void CFuncImage::DrawEmbossedText(gdi::Dc& dc, gdi::Rect rect, std::string_view text, unsigned format) {
    // The white copy, one pixel right and down, must come first: the grey text then covers it and
    // leaves only a light edge. The old colour is put back at the end.
    const COLORREF old = dc.SetTextColor(0xFFFFFF);
    gdi::Rect moved = rect;
    moved.OffsetRect(1, 1);
    dc.DrawText(text, moved, format);
    dc.SetTextColor(0x7F8384);
    dc.DrawText(text, rect, format);
    dc.SetTextColor(old);
}

// Gives one channel for a hue measured in turns from 0 to 1. It climbs from m1 to m2 in the first
// sixth, stays at m2 until one half, falls back by two thirds and rests at m1. With m1 = 0 and m2
// = 1, a hue of 1/12 gives 0.5. The single wrap is enough for the callers' shift of one third.
double CFuncImage::HueToChannel(double m1, double m2, double h) {
    if (h < 0) {
        h += 1;
    }
    if (h > 1) {
        h -= 1;
    }
    if (6 * h < 1) {
        return m1 + (m2 - m1) * 6 * h;
    }
    if (2 * h < 1) {
        return m2;
    }
    if (3 * h < 2) {
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
    }
    return m1;
}

// The parameters run hue, lightness, saturation, while RgbToHsl returns hue, saturation,
// lightness. All are double pointers, so the compiler does not notice a swap.
COLORREF CFuncImage::HslToRgb(const double* hue, const double* lightness, const double* saturation) {
    const double h = *hue;
    const double l = *lightness;
    const double s = *saturation;
    if (s == 0) {
        const int g = static_cast<int>(l * 255) & 0xFF;
        return gdi::RGB(g, g, g);
    }
    // For hue 0, lightness 0.5 and saturation 1, m2 is 1 and m1 is 0; red is read at 1/3 and gives
    // 255, while green and blue fall to 0.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    // The fraction is cut off, not rounded: 0.5 gives 127.
    auto channel = [](double v) { return static_cast<int>(v * 255) & 0xFF; };
    return gdi::RGB(channel(HueToChannel(m1, m2, h + 1.0 / 3.0)), channel(HueToChannel(m1, m2, h)),
                    channel(HueToChannel(m1, m2, h - 1.0 / 3.0)));
}

void CFuncImage::RgbToHsl(COLORREF colour, double* hue, double* saturation, double* lightness) {
    const double r = gdi::GetRValue(colour) / 255.0;
    const double g = gdi::GetGValue(colour) / 255.0;
    const double b = gdi::GetBValue(colour) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    *lightness = (mx + mn) / 2;
    // Grey has no hue, and leaving here avoids dividing by a zero difference below.
    if (mx == mn) {
        *saturation = 0;
        *hue = 0;
        return;
    }
    const double d = mx - mn;
    *saturation = *lightness >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // The largest channel chooses the third of the colour circle, and the difference of the other
    // two moves the hue within it. Red is tested first on a tie: yellow gives 1, which is 1/6
    // after the division.
    if (r == mx) {
        h = (g - b) / d;
    } else if (g == mx) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    h /= 6;
    // Only the red case can be negative: red 1, green 0, blue 0.5 gives -0.5 / 6, about -0.083,
    // which wraps to 0.917.
    if (h < 0) {
        h += 1;
    }
    *hue = h;
}
