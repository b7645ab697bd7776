#pragma once

#include "common/image/Dib.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Geometry.h"

#include <QImage>

namespace gdi {
class Dc;
}

// Between packed bitmaps and the drawing layer.

// Draws the source rectangle of the bitmap (picture pixels, row 0 at the top) stretched into the
// destination, smoothly (the halftone stretch mode); a source reaching past the picture is cut to it.
// The number of scan lines drawn, 0 when nothing was.
int PaintDIB(gdi::Dc& dc, const gdi::Rect& dest, const DibHandle& dib, const gdi::Rect& source);

// The bitmap's pixels as a new bitmap: the header gets the bitmap's size, its depth (32), the compression,
// 3779 pixels per metre, and a colour table only at 8 bits or fewer. Null for bit-field compression.
DibHandle BitmapToDIB(const gdi::Bitmap& bitmap, std::uint32_t compression, const void* palette);

namespace image {

// The picture (or the part of it, in picture pixels) as an opaque 32-bit image; null when the bitmap
// cannot be read. 16-bit pixels are read as 5-5-5.
QImage DibToQImage(const DibHandle& dib, const gdi::Rect* part = nullptr);

// A 24-bit bitmap of the image (8-bit when it is grey), 3937 pixels per metre; null for a null image.
DibHandle QImageToDib(const QImage& image);

} // namespace image
