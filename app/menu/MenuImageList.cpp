/*
 * Cuts a strip bitmap into icons once, at construction, and afterwards only hands out copies by
 * index.
 */
#include "app/menu/MenuImageList.h"

MenuImageList::MenuImageList(const gdi::Bitmap& strip, int size, gdi::COLORREF transparent) : m_size(size) {
    if (strip.IsNull() || size <= 0) {
        return;
    }
    const QImage keyed = strip.WithTransparentColour(transparent);
    // A remainder narrower than size is dropped: a 40-pixel strip at size 16 gives two images.
    for (int x = 0; x + size <= keyed.width(); x += size) {
        m_images.push_back(keyed.copy(x, 0, size, std::min(size, keyed.height())));
    }
}

QImage MenuImageList::Image(int index) const {
    return index >= 0 && index < Count() ? m_images[static_cast<std::size_t>(index)] : QImage();
}
