#pragma once

#include "common/CFuncBase.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"

#include <QImage>
#include <cstdint>
#include <string>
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

    // Image files. The image module of the first three is not part of this system: they answer 0.
    static std::int32_t MakeDifRectImage(std::string first, std::string second, std::string third, std::int32_t a,
                                         std::int32_t b);
    static std::int32_t BMPToJPG(std::string path);
    static std::int32_t HImgToCustomFormatFile(std::string first, std::string second);
    // The picture of the source file fitted into width x height (its proportions kept) and written as a
    // JPEG file with the application's options; 1 when written, else 0.
    static std::int32_t MakeThumbnailImage(const char* source, const char* target, std::int32_t width,
                                           std::int32_t height);
    // The pixel size from a JPEG file's frame header: TRUE when the file could be opened (0 x 0 for a file
    // without one); FALSE, and both untouched, otherwise.
    [[nodiscard]] static bool GetImageInfo(std::string_view path, int* width, int* height);
    // The bitmap as a ".bmp" file at the depth asked (1, 4, 8, 16, 24 or 32 bits): 1 to 8 bits through the
    // default palettes of that depth.
    [[nodiscard]] static bool HBITMAPToBmp(const gdi::Bitmap& bitmap, std::string_view path, int bits);
    // The screen as a 24-bit ".bmp" file; 0 whatever happened.
    static int CaptureDeskScreen(std::string_view path);
};
