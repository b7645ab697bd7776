/*
 * Cuts a bitmap strip into images of equal width and paints them by index, in colour or greyed.
 * The drawing methods share the list that loading fills, so they paint nothing before a load or
 * after a failed one.
 */
#include "app/archive/page/StripImages.h"

#include "platform/gdi/ResourceModule.h"

#include <QPainter>

bool StripImages::Load(int bitmapId, int imageWidth, gdi::COLORREF key) {
    m_images.clear();
    const gdi::Bitmap strip = gdi::LoadBitmap(bitmapId);
    if (strip.IsNull() || imageWidth <= 0) {
        return false;
    }
    const QImage clear = strip.WithTransparentColour(key);
    // Leftover columns at the right are dropped: a strip 50 wide cut at 16 gives 3 images, from x
    // 0, 16 and 32.
    for (int x = 0; x + imageWidth <= clear.width(); x += imageWidth) {
        m_images.push_back(clear.copy(x, 0, imageWidth, clear.height()));
    }
    return true;
}

void StripImages::Draw(gdi::Dc& dc, int index, int x, int y) const {
    if (index < 0 || index >= Count()) {
        return;
    }
    const QImage& image = m_images[static_cast<std::size_t>(index)];
    dc.DrawImage(gdi::Rect(x, y, x + image.width(), y + image.height()), image);
}

void StripImages::DrawGrey(gdi::Dc& dc, int index, int x, int y) const {
    if (index < 0 || index >= Count()) {
        return;
    }
    QImage grey = m_images[static_cast<std::size_t>(index)].convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < grey.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(row));
        for (int col = 0; col < grey.width(); ++col) {
            // One third of the pixel's grey plus two thirds white: black becomes 170, white stays
            // 255. The alpha is kept, so the cleared background stays clear.
            const int g = (qGray(line[col]) + 2 * 255) / 3;
            line[col] = qRgba(g, g, g, qAlpha(line[col]));
        }
    }
    dc.DrawImage(gdi::Rect(x, y, x + grey.width(), y + grey.height()), grey);
}
