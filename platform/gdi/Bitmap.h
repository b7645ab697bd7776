#pragma once

#include "platform/gdi/Colour.h"
#include "platform/gdi/Geometry.h"

#include <QImage>

namespace gdi {

// A bitmap: an image in 32-bit pixels. Copies share their pixels until one of them is changed.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(QImage image);
    // A new opaque bitmap of the size, black, as a freshly created compatible bitmap is.
    static Bitmap Create(int width, int height);

    bool IsNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    Size GetSize() const { return {Width(), Height()}; }
    const QImage& Image() const { return m_image; }
    QImage& Image() { return m_image; }

    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF colour);
    // A copy in which every pixel of the key colour is fully transparent.
    QImage WithTransparentColour(COLORREF key) const;

private:
    QImage m_image;
};

} // namespace gdi
