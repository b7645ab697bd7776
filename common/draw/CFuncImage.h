#pragma once

#include "common/CFuncBase.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"

#include <QImage>
#include <string_view>

// Bitmap drawing of the owner-drawn windows: masked, tiled, centred, stretched and grayed bitmaps,
// grey icons, soft shadows, embossed text, and RGB/HSL conversions. Bitmaps given by id come from the
// current resource module; magenta 0xFF00FF is their transparent colour.
class CFuncImage : public CFuncBase {
public:
    ~CFuncImage() override = 0;

    static void DrawBitmapMasked(gdi::Dc& dc, int bitmapId, int x, int y);
    static void TileBitmap(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect);
    static bool DrawBitmapAt(gdi::Dc& dc, const gdi::Bitmap& bitmap, int x, int y);
    static bool DrawBitmapCentered(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect);
    static void StretchBitmap(gdi::Dc& dc, const gdi::Bitmap& bitmap, gdi::Rect rect);
    static int DrawBitmapTransparent(gdi::Dc& dc, int bitmapId, gdi::Rect rect, gdi::COLORREF key);
    static int DrawBitmapGrayed(gdi::Dc& dc, int bitmapId, gdi::Rect rect);
    // The icon is a 32-bit image with alpha.
    static bool DrawIconGrayscale(gdi::Dc& dc, const QImage& icon, int x, int y);
    static void DrawShadow(gdi::Dc& dc, int left, int top, int right, int bottom);
    static void DrawSurroundShadow(gdi::Dc& dc, int left, int top, int right, int bottom);
    static void DrawEmbossedText(gdi::Dc& dc, gdi::Rect rect, std::string_view text, unsigned format);

    static double HueToChannel(double m1, double m2, double hue);
    static gdi::COLORREF HslToRgb(const double* hue, const double* lightness, const double* saturation);
    static void RgbToHsl(gdi::COLORREF colour, double* hue, double* saturation, double* lightness);

    // The grey copy that DrawBitmapGrayed draws: magenta becomes 0xD8E9EC, every other colour the grey
    // of floor(green * 0.49 + red * 0.48).
    static gdi::Bitmap GrayedCopy(const gdi::Bitmap& bitmap);
};
