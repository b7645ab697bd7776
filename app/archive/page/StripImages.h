#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"

#include <vector>

// The images of one bitmap strip of equal widths, each with its transparent colour cleared: the icons
// of the tree's levels, the archive kinds and the page's link buttons.
class StripImages {
public:
    // False when the program has no bitmap of the id.
    bool Load(int bitmapId, int imageWidth, gdi::COLORREF key);
    void Clear() { m_images.clear(); }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Draws image index with its top-left corner at the point; nothing for an index out of range.
    void Draw(gdi::Dc& dc, int index, int x, int y) const;
    // The same image, washed out: a command that is not there yet.
    void DrawGrey(gdi::Dc& dc, int index, int x, int y) const;

private:
    std::vector<QImage> m_images;
};
