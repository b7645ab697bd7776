#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Colour.h"

#include <QImage>
#include <vector>

// A list of equal square images cut from one strip bitmap, its transparent colour made transparent:
// the 16 x 16 icons of the owner-drawn menus.
class MenuImageList {
public:
    MenuImageList() = default;
    // Cuts the strip into images of the size; empty for a null strip.
    MenuImageList(const gdi::Bitmap& strip, int size, gdi::COLORREF transparent);

    bool IsEmpty() const { return m_images.empty(); }
    int Count() const { return static_cast<int>(m_images.size()); }
    int Size() const { return m_size; }
    // The image of the index (32-bit with alpha), a null image outside the list.
    QImage Image(int index) const;

private:
    std::vector<QImage> m_images;
    int m_size = 16;
};
