/*
 * Holds an image in one of two 32-bit layouts, picked once at construction, and converts between
 * COLORREF and Qt's pixel values whenever single pixels or a key colour are handled.
 */
#include "platform/gdi/Bitmap.h"

namespace gdi {

Bitmap::Bitmap(QImage image) {
    if (!image.isNull()) {
        m_image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                          : image.convertToFormat(QImage::Format_RGB32);
    }
}

Bitmap Bitmap::Create(int width, int height) {
    if (width <= 0 || height <= 0) {
        return Bitmap();
    }
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage built from a size starts with uninitialised pixels, so the fill must come first.
    image.fill(Qt::black);
    return Bitmap(image);
}

COLORREF Bitmap::GetPixel(int x, int y) const {
    if (!m_image.valid(x, y)) {
        return CLR_INVALID;
    }
    QRgb p = m_image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void Bitmap::SetPixel(int x, int y, COLORREF c) {
    if (m_image.valid(x, y)) {
        // qRgb sets alpha to 255, so a written pixel becomes opaque even in an image with alpha.
        m_image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
}

QImage Bitmap::WithTransparentColour(COLORREF key) const {
    QImage out = m_image.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Alpha is forced to 255 before comparing, as in keyRgb: for key RGB(255, 0, 255),
            // 0x80FF00FF matches 0xFFFF00FF too.
            if ((line[x] | 0xFF000000u) == keyRgb) {
                line[x] = 0;
            }
        }
    }
    return out;
}

} // namespace gdi
