#pragma once

#include "platform/gdi/Dc.h"

namespace gdi {

// An off-screen context with a bitmap of its own: drawing lands in the bitmap, which is copied to
// another context in one step (BitBlt) or taken out with GetBitmap.
class MemoryDc : public Dc {
public:
    // A black opaque bitmap of the size, as a compatible bitmap starts out.
    MemoryDc(int width, int height);
    explicit MemoryDc(const Bitmap& bitmap);
    ~MemoryDc() override;

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // Puts another bitmap under the context and hands back a copy of the one it had.
    Bitmap SelectBitmap(const Bitmap& bitmap);
    // A copy of the pixels drawn so far.
    Bitmap GetBitmap() const;
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

} // namespace gdi
